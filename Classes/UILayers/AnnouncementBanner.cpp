/*
 * Draws a three-line panel and keeps its text in step with the clock. updateLayer notes which
 * announcements run, picks one and has updateInfoBanner write its lines; updateInfoBanner goes
 * back to updateLayer when the shown one is over. startTicks schedules updateBannerLabel, which
 * refreshes the lines or, after enough ticks, turns to the other announcement through
 * infoBannerMoveOut and infoBannerMoveIn. create neither chooses an announcement nor starts the
 * ticks, so updateLayer and startTicks have to be called on the new banner. While nothing is
 * announced the ticks do not look for a new start; that takes another updateLayer.
 */
#include "UILayers/AnnouncementBanner.h"

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUIRouletteLayer.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"

namespace {

constexpr const char* kLog = "banner";
constexpr const char* kTickKey = "updateBannerLabel";
const eng::Color3B kGrey{80, 80, 80}, kRed{255, 0, 0};

// The game-local now.
fnd::Date localNow() { return VLUtil::localDate(fnd::Clock::shared().now()); }

}  // namespace

AnnouncementBanner::Layout AnnouncementBanner::hubLayout() {
  // The lines at (100, 67 / 47 / 29) of the picture.
  constexpr float s = 0.7f;
  // The empty size makes build take the picture's own size times 0.7. The lines start at x = 70,
  // at heights of about 46.9, 32.9 and 20.3.
  return {{}, s, s, 100 * s, {67 * s, 47 * s, 29 * s}, false};
}

fnd::RefPtr<AnnouncementBanner> AnnouncementBanner::create(const Layout& layout, Owner owner) {
  auto banner = fnd::makeRef<AnnouncementBanner>();
  banner->build(layout, std::move(owner));
  return banner;
}

void AnnouncementBanner::build(const Layout& layout, Owner owner) {
  owner_ = std::move(owner);
  hiddenWhenNone_ = layout.hiddenWhenNone;
  panel_ = VLUtil::pictureOrEmpty("crop_status.png");
  const eng::Size ps = panel_->contentSize();
  // A layout size counts only when both sides are positive. Without one, a 400 x 100 picture at
  // scale 0.7 gives a 280 x 70 banner.
  const eng::Size size = layout.size.width > 0 && layout.size.height > 0
                             ? layout.size
                             : eng::Size{ps.width * layout.scale, ps.height * layout.scale};
  setContentSize(size);
  setAnchorPoint({0.5f, 0.5f});
  // An empty picture has no width or height to divide by, so its scale stays as it is.
  if (ps.width > 0 && ps.height > 0) {
    panel_->setScaleX(size.width / ps.width);
    panel_->setScaleY(size.height / ps.height);
  }
  panel_->setPosition({size.width / 2, size.height / 2});
  addChild(panel_.get(), 0);
  lines_[0] = eng::TextLabel::create("", {300, 20}, eng::HAlign::Left, eng::VAlign::Center, VLUtil::defaultFontName(), 15);
  lines_[1] = eng::TextLabel::create("", {300, 20}, eng::HAlign::Left, eng::VAlign::Center, "Georgia-Bold", 15);
  lines_[2] = VLUIRouletteLayer::createRemainingTimeLabel();
  lines_[0]->setColor(kGrey);
  lines_[1]->setColor(kGrey);
  lines_[2]->setColor(kRed);
  for (size_t i = 0; i < lines_.size(); ++i) {
    lines_[i]->setAnchorPoint({0, 0.5f});
    lines_[i]->setScale(layout.textScale);
    lines_[i]->setPosition({layout.lineX, layout.lineY[i]});
    addChild(lines_[i].get(), 1);
  }
  if (hiddenWhenNone_) setVisible(false);
}

// Returns a reference so that callers count and reset in place. The owner's counter has to outlive
// the ticks, which read it through the pointer.
int& AnnouncementBanner::ticks() { return owner_.tickCounter ? *owner_.tickCounter : ownTicks_; }

void AnnouncementBanner::startTicks() {
  schedule(kTickKey, lifetime_.guard([this](float) { updateBannerLabel(); }), kTickSeconds);
}

void AnnouncementBanner::updateLayer() {
  // Both flags are kept, not just the choice, because updateBannerLabel reads the other one to
  // learn whether there is something to turn to.
  validFlags_[kSeries] = owner_.seriesBox && owner_.seriesBox() != nullptr;
  validFlags_[kSale] = VLSaleLayer::isExistSale();
  currentInfoIndex_ = validFlags_[kSeries] ? kSeries : validFlags_[kSale] ? kSale : kNone;
  if (hiddenWhenNone_) setVisible(currentInfoIndex_ != kNone);
  updateInfoBanner();
}

void AnnouncementBanner::setLines(const std::string& title, const std::string& end, const std::string& left) {
  lines_[0]->setString(title);
  lines_[1]->setString(end);
  lines_[2]->setString(left);
}

void AnnouncementBanner::updateInfoBanner() {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return;
  if (currentInfoIndex_ == kSale) {
    if (d->saleInfo().empty() || !VLSaleLayer::isExistSale()) {
      // The sale has ended: its record goes, and something else is announced.
      VLSaleLayer::checkValidation();
      // updateLayer asks isExistSale again, so with no sale left it picks the series or nothing
      // and does not come back to this branch.
      updateLayer();
      return;
    }
    const fnd::Value& record = d->saleInfo().back();
    const fnd::Date* start = record.get("updated_at").date();
    const fnd::Date* finish = record.get("finish").date();
    if (!start || !finish) {
      fnd::logError(kLog, "the sale record has no period; the banner leaves it out");
      setLines("", "", "");
      return;
    }
    // The added second makes up for a finish on the last second of a day: 00:00:00 to 23:59:59 is
    // 86399 seconds, and 86400 / 3600 gives 24 hours, not 23.
    const int hours = int((*finish - *start + 1) / 3600);
    setLines(fnd::localized("roulette_text2"),
             fnd::localized("sa_text1") + ": " + VLUtil::stringOfEndDateWithStartDate(*finish, 0),
             fnd::localized("sa_text2") + ": " + VLUtil::stringOfRemainingTimeWithStartDate(*start, hours));
  } else if (currentInfoIndex_ == kSeries) {
    DataTableSource* tables = VLUtil::sharedPlist();
    const fnd::Array rows = tables ? tables->getPlistArray("DecoRoulette") : fnd::Array();
    const fnd::Value* box = owner_.seriesBox ? owner_.seriesBox() : nullptr;
    const fnd::Date* start = rows.empty() ? nullptr : rows.back().get("updated_at").date();
    const int hours = rows.empty() ? 0 : rows.back().get("sale_hour").intValue();
    // The series is over once the clock passes its end (the countdown text stops at zero).
    if (!box || !start || localNow() > *start + double(hours) * 3600) {
      // seriesEnded must leave seriesBox returning null. updateLayer asks for the box again, and
      // one still held would lead straight back here.
      if (owner_.seriesEnded) owner_.seriesEnded();
      updateLayer();
      return;
    }
    setLines("<" + fnd::localized("roulette_text4") + "> " + box->get("title").stringValue(),
             fnd::localized("roulette_text7") + ": " + VLUtil::stringOfEndDateWithStartDate(*start, hours),
             fnd::localized("roulette_text8") + ": " + VLUtil::stringOfRemainingTimeWithStartDate(*start, hours));
  } else {
    showNothingRunning();
  }
}

void AnnouncementBanner::showNothingRunning() {
  // Nothing runs: the banner says so rather than stand empty (a banner hidden while nothing runs
  // is not seen either way).
  setLines(fnd::localized("roulette_text6"), "", "");
}

void AnnouncementBanner::updateBannerLabel() {
  if (currentInfoIndex_ < 0) {
    showNothingRunning();
    ticks() = 0;
    return;
  }
  if (ticks() >= kTurnTick) {
    ticks() = 0;
    // Swaps 0 and 1. If the other one is not running, next stays the same, the count starts over
    // and the ordinary refresh below goes on.
    const int other = (currentInfoIndex_ + 1) % 2;
    const int next = validFlags_[size_t(other)] ? other : currentInfoIndex_;
    if (next != currentInfoIndex_) {
      currentInfoIndex_ = next;
      // The ticks pause during the turn, so no refresh or second turn falls into it;
      // infoBannerMoveIn starts them again. Home position and scale are read before the actions
      // change them.
      unschedule(kTickKey);
      home_ = position();
      homeScale_ = scale();
      const eng::Size win = VLUtil::winSize();
      auto out = eng::CallFunc::create(lifetime_.guard([this] { infoBannerMoveOut(); }));
      auto in = eng::CallFunc::create(lifetime_.guard([this] { infoBannerMoveIn(); }));
      if (VLUtil::isPad())
        runAction(eng::Sequence::create({eng::ScaleTo::create(0.2f, 0), out, eng::ScaleTo::create(0.2f, homeScale_), in}));
      else
        runAction(eng::Sequence::create({eng::MoveTo::create(0.2f, {home_.x - win.width - 1, home_.y}), out,
                                         eng::MoveTo::create(0.2f, home_), in}));
      return;
    }
  }
  updateInfoBanner();
  ++ticks();
}

void AnnouncementBanner::infoBannerMoveOut() {
  // Out on one side, back in from the other.
  if (!VLUtil::isPad()) setPosition({home_.x + VLUtil::winSize().width + 1, home_.y});
  // The text changes between the two halves of the turn. If the announcement turned to has ended
  // meanwhile, this makes a new choice.
  updateInfoBanner();
}

void AnnouncementBanner::infoBannerMoveIn() { startTicks(); }
