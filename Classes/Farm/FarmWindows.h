#pragma once
// The windows other parts of the game open over the farm (quest list, shops, info windows, story
// and level-up popups, mini-games, social pages). The farm asks for a window by kind; a window
// that is built registers its factory here. Until then the request is logged as not built yet
// and answers null, and the farm carries on as if the window had opened and closed.

#include <functional>
#include <string>
#include <string_view>

#include "UILayers/VLUILayer.h"
#include "foundation/Ref.h"

class TileData;
class VLMapUtility;
namespace eng {
class Node;
}

enum class FarmWindow {
  LevelUp,
  Rating,
  Story,
  QuestList,
  StatusMenu,
  BookSelection,
  CharacterGallery,
  Hybridization,
  HybridizationTutorial,
  CropInfo,
  BigMushroomInfo,
  FunctionDecoInfo,
  CharaDecoInfo,
  ExpandInfo,
  Sale,
  FirstPaidSale,
  Roulette,
  Basket,
  Market,
  JewelShop,
  BakeSale,
  MiniGameMenu,
  LimitedEventTop,
  Invitation,
  ActivityBoard,
  Count
};

// What a window is opened with; each kind reads the fields it needs.
struct FarmWindowRequest {
  FarmWindow kind = FarmWindow::Count;
  VLUILayer* opener = nullptr;  // the farm scene, held as the window's sendLayer
  int storyId = 0;              // Story: the story id and its type (0 tutorial rows, 1 bake story)
  int storyType = 0;
  int marketId = 0;             // BakeSale: the market item id
  int tab = 0;                  // Basket: the tab to show
  TileData* tile = nullptr;     // info windows, Hybridization
  VLMapUtility* mapU = nullptr; // info windows
  // StatusMenu: the status window's farm-name label, the farm's name, and what its picture-book
  // and character rows do on the farm.
  eng::Node* label = nullptr;
  std::string farmName;
  std::function<void()> openBook;
  std::function<void()> openCharaPage;
  bool fromRenameMenu = false;  // CharacterGallery: opened from the status menu
};

using FarmWindowFactory = std::function<fnd::RefPtr<VLUILayer>(const FarmWindowRequest&)>;

// The window's name in log lines ("VLUIQuestLayer" and so on).
std::string_view farmWindowName(FarmWindow kind);
// Installs (or, with an empty factory, removes) the factory of a kind.
void registerFarmWindow(FarmWindow kind, FarmWindowFactory factory);
// A new window of the request's kind, or null when that window is not built (logged).
fnd::RefPtr<VLUILayer> openFarmWindow(const FarmWindowRequest& request);
inline fnd::RefPtr<VLUILayer> openFarmWindow(FarmWindow kind, VLUILayer* opener) {
  FarmWindowRequest r;
  r.kind = kind;
  r.opener = opener;
  return openFarmWindow(r);
}
