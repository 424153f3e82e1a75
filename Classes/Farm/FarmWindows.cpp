#include "Farm/FarmWindows.h"

#include <array>

#include "foundation/Log.h"

namespace {
constexpr std::array<std::string_view, size_t(FarmWindow::Count)> kNames = {
    "VLLevelUpLayer",       "RatingPopup",           "StoryPopup",          "VLUIQuestLayer",
    "VLUIReNameLayer",      "VLUIBookSelectionLayer", "CharacterGallaryScene", "VLUIHybridizationLayer",
    "VLUIHybridizationLayer (tutorial)", "VLUIInfoWindow (crop)", "VLUIInfoWindow (big mushroom)",
    "VLUIInfoWindow (function decoration)", "VLUIInfoWindow (character decoration)", "VLUIInfoWindow (expansion)",
    "VLSaleLayer",          "VLFirstPaidSaleLayer",  "VLUIRouletteLayer",   "VLUIBasketLayer",
    "VLUImarketLayer",      "VLUIjewelLayer",        "VLUIBakeSaleLayer",   "MiniGameMainMenuLayer",
    "VLLimitedEventLayerSuperTop", "VLUIInviteLayer", "VLUIActivityLayer"};

std::array<FarmWindowFactory, size_t(FarmWindow::Count)>& factories() {
  static std::array<FarmWindowFactory, size_t(FarmWindow::Count)> f;
  return f;
}
}  // namespace

std::string_view farmWindowName(FarmWindow kind) {
  return kind < FarmWindow::Count ? kNames[size_t(kind)] : std::string_view("unknown window");
}

void registerFarmWindow(FarmWindow kind, FarmWindowFactory factory) {
  if (kind < FarmWindow::Count) factories()[size_t(kind)] = std::move(factory);
}

fnd::RefPtr<VLUILayer> openFarmWindow(const FarmWindowRequest& request) {
  if (request.kind >= FarmWindow::Count) return nullptr;
  const FarmWindowFactory& make = factories()[size_t(request.kind)];
  if (!make) {
    fnd::logInfo("farm", "the window ", farmWindowName(request.kind), " is not built yet");
    return nullptr;
  }
  return make(request);
}
