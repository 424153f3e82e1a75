// VLUtil: the shop status bars and the paid event mode's sale window.
#include "Data/UserData.h"
#include "TablePayoutBounds.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kTag = "VLUtil";

std::function<void()>& limitedEventRefresher() {
  static std::function<void()> refresher;
  return refresher;
}

fnd::RefPtr<eng::Sprite> statusBarAt(eng::Vec2 position) {
  auto bar = VLUtil::ccSpriteDirectWithFile("statusbar.png");
  bar->setAnchorPoint({0, 1});
  bar->setPosition(position);
  return bar;
}

void addIcon(eng::Node* bar, const char* frame, eng::Vec2 at) {
  auto icon = VLUtil::ccSpriteDirectWithFile(frame);
  icon->setPosition(at);
  bar->addChild(icon, 1);
}

// A number after its icon, kept in the room before the next icon (`room` points wide): a large
// number is drawn smaller there rather than over the next icon.
fnd::RefPtr<eng::TextLabel> addNumber(eng::Node* bar, std::string text, eng::Vec2 at, float room) {
  auto label = eng::TextLabel::create(std::move(text), VLUtil::defaultFontName(), 9);
  label->setColor({0, 0, 0});
  label->setAnchorPoint({0, 1});
  label->fitInto({room, 12}, 5);
  label->setPosition(at);
  bar->addChild(label, 112);
  return label;
}
}  // namespace

// --- shop status bars ---

fnd::RefPtr<eng::Sprite> VLUtil::marketStatusBar(fnd::RefPtr<eng::TextLabel>* labCoin, fnd::RefPtr<eng::TextLabel>* labGem,
                                                 fnd::RefPtr<eng::TextLabel>* labShroom) {
  eng::Size win = winSize();
  auto bar = statusBarAt(isPad() ? eng::Vec2{win.width / 2 - 239, win.height / 2 + 160} : eng::Vec2{8, win.height - 8});
  addIcon(bar.get(), "coin_small.png", {32, 23.2f});
  addIcon(bar.get(), "heart_small.png", {75, 23.2f});
  addIcon(bar.get(), "mushroom_small.png", {118, 23.2f});

  UserData* data = sharedUserData();
  User* user = sharedUser();
  int64_t gold = data ? int64_t(data->Gold()) : 0;
  int64_t jewel = data ? int64_t(data->Jewel()) : 0;
  int mushrooms = data ? int(data->mushroomMirel()) : 0;
  int capacity = user ? int(user->satchelCapacity()) : 0;
  auto coin = addNumber(bar.get(), fnd::str::format("%lld", {gold}), {40, 28.3f}, 75 - 8 - 1 - 40);
  auto gem = addNumber(bar.get(), fnd::str::format("%lld", {jewel}), {83, 28.3f}, 118 - 8 - 1 - 83);
  auto shroom = addNumber(bar.get(), fnd::str::format("%d/%d", {mushrooms, capacity}), {126, 28.3f}, 34);
  if (labCoin) *labCoin = coin;
  if (labGem) *labGem = gem;
  if (labShroom) *labShroom = shroom;
  return bar;
}

fnd::RefPtr<eng::Sprite> VLUtil::marketStatusBarForFake(int, int64_t intCoin, int64_t intGem) {
  auto bar = statusBarAt({8, winSize().height - 8});
  addIcon(bar.get(), "coin_small.png", {50, 23});
  addIcon(bar.get(), "heart_small.png", {100, 23});
  addNumber(bar.get(), fnd::str::format("%lld", {intCoin}), {60, 28}, 100 - 8 - 1 - 60);
  addNumber(bar.get(), fnd::str::format("%lld", {intGem}), {110, 28}, 40);
  return bar;
}

// --- the paid event mode's sale window ---

void VLUtil::setLimitedEventRefresher(std::function<void()> refresher) { limitedEventRefresher() = std::move(refresher); }

void VLUtil::applyMusoProperty(const std::optional<fnd::Value>& property) {
  User* user = sharedUser();
  if (!user) return;
  auto clear = [user] {
    user->setMusoStartDate(std::nullopt);
    user->setMusoPlayCost(0);
    user->setMusoEndDate(std::nullopt);
  };
  clear();
  if (!property || !property->isDict()) return;
  // The price carries no hash: a negative one would pay the player for a paid play.
  if (auto beyond = tables::replyBeyondBounds("event property", *property)) {
    fnd::logError(kTag, "the paid event property is refused: ", *beyond, "; the paid mode has no sale window");
    return;
  }
  const int cost = property->get("jewel").intValue();
  const int saleHours = property->get("sale_hour").intValue();
  const fnd::Value& updated = property->get("updated_at");
  user->setMusoPlayCost(cost);
  std::optional<fnd::Date> start;
  if (saleHours != 0 && cost != 0 && !updated.isNull()) {
    start = dateFromNSString(updated.stringValue());
    if (!start) fnd::logWarning(kTag, "paid event property has an unreadable \"updated_at\": ", updated.stringValue());
  }
  if (!start) {
    clear();
    return;
  }
  user->setMusoStartDate(*start);
  user->setMusoEndDate(*start + saleHours * 3600.0);
}

void VLUtil::updateMusoDynamoDBData(int eventId) {
  if (limitedEventRefresher()) limitedEventRefresher()();
  applyMusoProperty(std::nullopt);
  NetworkClass* network = sharedNetWork();
  if (!network) {
    fnd::logWarning(kTag, "no game-server client: the paid event mode has no sale window");
    return;
  }
  applyMusoProperty(network->beginSyncGettingEventProperty(eventId));
}

bool VLUtil::ifValidMusoData() {
  User* user = sharedUser();
  return user && user->musoStartDate() && user->musoEndDate() && user->musoPlayCost() != 0;
}

bool VLUtil::ifMusoSaleOn() {
  if (!ifValidMusoData()) return false;
  User* user = sharedUser();
  fnd::Date now = localDate(fnd::Date::now());
  return *user->musoStartDate() <= now && now <= *user->musoEndDate();
}
