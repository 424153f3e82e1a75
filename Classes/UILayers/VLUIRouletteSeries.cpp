// The rules of the limited decoration series (class operations of VLUIRouletteLayer): the series
// in force, its news state, its end reminder, the series box, and the blinking band and label the
// hub and the market put on their cards.
#include <algorithm>
#include <cstdio>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "UILayers/VLUIRouletteLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/TimeZone.h"
#include "services/LocalNotifications.h"

namespace {

constexpr const char* kLog = "roulette";
constexpr double kHour = 3600;
// The reminder fires between 27 and 26 hours before the series ends.
constexpr double kReminderLead = 93600;

const char* const kAmountColumns[VLUIRouletteLayer::kBoxPositions] = {
    "sr_amount",  "r1_amount",  "r2_amount",  "r3_amount",  "r4_amount",  "r5_amount",  "r6_amount", "r7_amount",
    "r8_amount",  "r9_amount",  "r10_amount", "r11_amount", "r12_amount", "r13_amount", "r14_amount"};

// The column suffix of the player's language among those the series tables carry.
std::string languageSuffix() {
  User* user = VLUtil::sharedUser();
  const std::string prefix = user && user->language() ? user->language()->prefix() : "en";
  return prefix == "ja" || prefix == "zh" || prefix == "ko" ? prefix : "en";
}

// Fades out in `fade`, waits `wait`, fades in in `fade`, forever.
void blinkForever(eng::Node* node, float fade, float wait) {
  node->runAction(eng::RepeatForever::create(
      eng::Sequence::create({eng::FadeTo::create(fade, 0), eng::DelayTime::create(wait), eng::FadeTo::create(fade, 255)})));
}

void scheduleEndReminder(UserData& d, fnd::Date start, fnd::Date end) {
  if (d.lastLimitedDecoNotificationDate() == start) return;
  svc::LocalNotifications& notes = svc::LocalNotifications::shared();
  notes.cancelWithUserInfo(VLUIRouletteLayer::kReminderTag);
  // With the notifications off nothing is recorded, so a later check during the series schedules
  // the reminder once they are on again.
  if (!d.NotificationOthers()) return;
  // The jitter keeps the players' devices from all waking at once; it draws from the one random
  // service as it stands (seeded once per run).
  const int32_t r = cry::Random::shared().random();
  const double jitter = double(int(float(double(r) * (1.0 / 2147483648.0)) * 3600.0f));
  svc::LocalNotification n;
  n.fireDate = VLUtil::UTCDate(end) - kReminderLead - jitter;
  n.timeZone = fnd::TimeZone::defaultZone().name();
  n.hasAction = true;
  n.alertBody = fnd::localized("notification_deco");
  n.alertAction = "";
  n.userInfo = fnd::Value::dict({{VLUIRouletteLayer::kReminderTag, fnd::Value(start)}});
  n.applicationIconBadgeNumber = 1;
  n.soundName = svc::LocalNotifications::kDefaultSoundName;
  notes.schedule(std::move(n));
  d.setLastLimitedDecoNotificationDate(start);
}

}  // namespace

int VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(fnd::Date* outEnd, fnd::Date* outStart) {
  DataTableSource* tables = VLUtil::sharedPlist();
  if (!tables) return kNoSeries;
  const fnd::Array rows = tables->getPlistArray("DecoRoulette");
  if (rows.empty()) return kNoSeries;
  const fnd::Value& row = rows.front();
  if (row.get("series_id").isNull()) return kNoSeries;
  // A row without a start date names no series.
  const fnd::Date* startDate = row.get("updated_at").date();
  if (!startDate) {
    fnd::logError(kLog, "the first \"DecoRoulette\" row has no start date (\"updated_at\"); no series runs");
    return kNoSeries;
  }
  const fnd::Date start = *startDate;
  const int hours = row.get("sale_hour").intValue();
  const fnd::Date end = start + double(hours) * kHour;
  if (outEnd) *outEnd = VLUtil::UTCDate(end);
  if (outStart) *outStart = VLUtil::UTCDate(start);
  const fnd::Date now = VLUtil::localDate(fnd::Clock::shared().now());
  if (hours <= 0 || now < start || now > end) return kNoSeries;
  if (UserData* d = VLUtil::sharedUserData()) scheduleEndReminder(*d, start, end);
  return row.get("series_id").intValue();
}

bool VLUIRouletteLayer::isUpdatedLimitedDecoRoulette() {
  const int id = validSeriesOfLimitedDecoRoulette();
  UserData* d = VLUtil::sharedUserData();
  return id != kNoSeries && d && id != d->lastAccessLimitedDecoSeriesID();
}

fnd::Value* VLUIRouletteLayer::heldSeriesBox(int seriesId) {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return nullptr;
  fnd::Value* box = d->decoInfomation().find(fnd::Value(std::to_string(seriesId)));
  return box && box->isDict() && !box->dict()->empty() ? box : nullptr;
}

fnd::Value* VLUIRouletteLayer::dictionaryWithSeries(int seriesId) {
  if (fnd::Value* held = heldSeriesBox(seriesId)) return held;
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  DataTableSource* tables = VLUtil::sharedPlist();
  if (!d || !tables) return nullptr;
  const fnd::Array roulette = tables->getPlistArray("DecoRoulette");
  const fnd::Array market = tables->getPlistArray("MarketSdMirel");
  const fnd::Array series = tables->getPlistArray("DecoSeries");
  if (roulette.empty() || market.empty() || series.empty()) {
    fnd::logError(kLog, "a table of the limited series is missing or empty; series ", seriesId, " has no box");
    return nullptr;
  }
  const std::string suffix = languageSuffix();
  const std::string titleKey = "title_" + suffix, nameKey = "name_" + suffix;
  const fnd::Value idKey(std::to_string(seriesId));

  fnd::Dict box;
  for (const fnd::Value& s : series) {
    if (s.get("series_id").intValue() != seriesId) continue;
    box.set("series_id", seriesId);
    box.set("title", s.get(titleKey).stringValue());
    if (!d->flagPurchaseLimitedDecoSeries().contains(idKey)) d->flagPurchaseLimitedDecoSeries().set(idKey, false);
    box.set("purchase", d->flagPurchaseLimitedDecoSeries().get(idKey).boolValue());
    fnd::Array weights(size_t(kBoxPositions), fnd::Value(0));
    int boxSize = 0;
    for (const fnd::Value& r : roulette)
      for (int k = 0; k < kBoxPositions; ++k) {
        const int amount = r.get(kAmountColumns[k]).intValue();
        if (amount == 0) continue;
        weights[size_t(k)] = amount;
        ++boxSize;
      }
    fnd::Array items;
    const fnd::Value& list = s.get("deco_list");
    for (size_t n = 0; n < list.count() && int(n) < boxSize; ++n) {
      const int itemId = list.at(n).intValue();
      const std::string name = tables->getMarketkeyvalueByID(itemId, nameKey).stringValue();
      if (name.empty()) {
        fnd::logWarning(kLog, "series ", seriesId, " names item ", itemId, ", which the market does not name; left out");
        continue;
      }
      char padded[16];
      std::snprintf(padded, sizeof padded, "%04d", itemId);
      items.push_back(fnd::Value::dict({{"id", std::to_string(n)}, {"item_id", std::string(padded)},
                                        {"title", name}, {"count", 0}}));
    }
    // The box draws only from named items, at most one per position.
    const int usable = std::min<int>({boxSize, int(items.size()), kBoxPositions});
    if (usable != boxSize)
      fnd::logWarning(kLog, "series ", seriesId, " weighs ", boxSize, " positions and names ", items.size(),
                      " items; the box uses ", usable);
    box.set("item_list", fnd::Value(std::move(items)));
    box.set("box_info", fnd::Value(std::move(weights)));
    box.set("box_size", usable);
    box.set("completed", 0);
  }
  d->decoInfomation().set(idKey, fnd::Value(std::move(box)));
  user->saveSettings();
  return d->decoInfomation().find(idKey);
}

fnd::RefPtr<eng::Sprite> VLUIRouletteLayer::createLimitedBannerWithAction() {
  fnd::RefPtr<eng::Sprite> band = VLUtil::pictureOrEmpty("roulette_band.png");
  blinkForever(band.get(), 0.5f, 0.5f);
  return band;
}

fnd::RefPtr<eng::TextLabel> VLUIRouletteLayer::createLabelWithAction(const std::string& text, float fontSize) {
  auto label = eng::TextLabel::create(text, VLUtil::defaultFontName(), fontSize);
  blinkForever(label.get(), 0.5f, 0.5f);
  return label;
}

void VLUIRouletteLayer::putOnBand(eng::Sprite& band, eng::TextLabel& text) {
  const eng::Size bs = band.contentSize();
  // The band crosses the corner for about 0.6 of its width, one line high: a word wrapped onto a
  // second line stands off the band ("Super" above it, "rare!" below).
  text.fitInto({0.6f * bs.width, text.fontSize() * 1.1f}, 0.45f * text.fontSize());
  text.setColor({51, 27, 150});
  text.setRotation(45);
  text.setPosition({0.765f * bs.width, 0.8f * bs.height});
  band.addChild(&text, 1);
}

void VLUIRouletteLayer::addCornerBand(eng::Node& card, fnd::RefPtr<eng::Sprite> band, fnd::RefPtr<eng::TextLabel> text,
                                      float inset, int z, float rise) {
  const eng::Size cs = card.contentSize();
  band->setAnchorPoint({1, 1});
  band->setScale(0.8f);
  band->setPosition({1.2f * cs.width - inset, 1.2f * cs.height - 25 + rise});
  putOnBand(*band, *text);
  card.addChild(band, z);
}

fnd::RefPtr<eng::TextLabel> VLUIRouletteLayer::createRemainingTimeLabel() {
  auto label = eng::TextLabel::create("", {300, 20}, eng::HAlign::Left, eng::VAlign::Center, "Georgia-Bold", 15);
  blinkForever(label.get(), 0.4f, 0.4f);
  return label;
}

fnd::RefPtr<eng::Sprite> VLUIRouletteLayer::createFlowerWithAction() {
  fnd::RefPtr<eng::Sprite> flower = VLUtil::pictureOrEmpty("sale_percent_icon.png");
  // The flower's picture is a plain red round: its percent sign says it stands for the sales and
  // keeps it from reading as a button with nothing on it.
  const eng::Size fs = flower->contentSize();
  if (auto sign = VLUtil::borderingText("%", {255, 255, 255}, {120, 20, 20}, 20)) {
    sign->setPosition({fs.width / 2, fs.height / 2});
    sign->fitInto({fs.width * 0.6f, fs.height * 0.6f});
    flower->addChild(sign.get(), 1);
  }
  flower->runAction(eng::RepeatForever::create(
      eng::Sequence::create({eng::ScaleTo::create(0.5f, 1.1f), eng::ScaleTo::create(0.5f, 0.7f)})));
  return flower;
}
