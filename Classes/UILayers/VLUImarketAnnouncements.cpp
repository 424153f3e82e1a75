// The market's news: the limited series marked as seen when the market opens, the banner that
// announces the series or the sale (and lets go of either once it ends), and the "special" band on
// the cards of decorations with a function effect.
#include <algorithm>

#include "Data/UserData.h"
#include "UILayers/VLUIRouletteLayer.h"
#include "UILayers/VLUImarketLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "foundation/Bundle.h"

namespace {

// The banner in the strip above the tabs, between the status bar and the exit button.
constexpr float kBannerHeight = 46, kBannerTopGap = 4, kBannerSideGap = 6, kExitRoom = 53;

}  // namespace

void VLUImarketLayer::markSeriesSeen() {
  limitedDecoSeries_ = kNoDecoRouletteSeries;
  const int series = VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette();
  if (series == kNoDecoRouletteSeries) return;
  if (UserData* d = VLUtil::sharedUserData()) d->setLastAccessLimitedDecoSeriesID(series);
  // The series box is built now when it is not yet; a series without decorations of its own is
  // not announced.
  if (VLUIRouletteLayer::dictionaryWithSeries(series) && VLUIRouletteLayer::heldSeriesBox(series))
    limitedDecoSeries_ = series;
}

void VLUImarketLayer::addAnnouncement() {
  const float left = origin_.x + 8 + (statusBar_ ? statusBar_->contentSize().width : 0) + kBannerSideGap;
  const float right = origin_.x + frame_.width - kExitRoom - kBannerSideGap;
  AnnouncementBanner::Layout layout;
  layout.size = {std::max(right - left, 120.0f), kBannerHeight};
  layout.textScale = 0.6f;
  layout.lineX = 12;
  layout.lineY = {34, 22, 10};
  layout.hiddenWhenNone = true;
  AnnouncementBanner::Owner owner;
  owner.seriesBox = lifetime_.guard([this]() -> const fnd::Value* {
    return limitedDecoSeries_ == kNoDecoRouletteSeries ? nullptr : VLUIRouletteLayer::heldSeriesBox(limitedDecoSeries_);
  });
  owner.seriesEnded = lifetime_.guard([this] { limitedDecoSeries_ = kNoDecoRouletteSeries; });
  owner.tickCounter = &bannerTicks_;
  announcement_ = AnnouncementBanner::create(layout, std::move(owner));
  announcement_->setPosition(
      {(left + right) / 2, origin_.y + frame_.height - kBannerTopGap - kBannerHeight / 2});
  addChild(announcement_.get(), kAnnouncementZ);
}

void VLUImarketLayer::updateLayer() {
  if (announcement_) announcement_->updateLayer();
}

void VLUImarketLayer::updateInfoBanner() {
  if (announcement_) announcement_->updateInfoBanner();
}

void VLUImarketLayer::updateBannerLabel() {
  if (announcement_) announcement_->updateBannerLabel();
}

const eng::Node* VLUImarketLayer::addFunctionBand(eng::Node& card, const fnd::Value& row) const {
  User* user = VLUtil::sharedUser();
  if (!user || user->selectedList() < 3 || row.get("effect_code").intValue() == 0) return nullptr;
  auto band = VLUIRouletteLayer::createLimitedBannerWithAction();
  // Within the card's top, which the list does not scroll past: the band's word is not cut.
  VLUIRouletteLayer::addCornerBand(card, band, VLUIRouletteLayer::createLabelWithAction(fnd::localized("function_deco"), 12),
                                   22, kFunctionBandZ, -2);
  band->setTag(kFunctionBandTag);
  return band.get();
}
