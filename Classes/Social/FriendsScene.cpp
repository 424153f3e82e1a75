#include "Social/FriendsScene.h"

#include <algorithm>
#include <cmath>

#include "Data/FarmSnapshot.h"
#include "Data/UserData.h"
#include "Farm/FarmTables.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "Social/WorldMapScene.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Touch.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Replies.h"
#include "Farm/VLMirelAnimation.h"

namespace {

constexpr const char* kLog = "visit";
constexpr int kAddButtonZ = 100;
constexpr float kRenshaSeconds = 3.0f;

// The viewing player's own icon on a status panel.
void addOwnIcon(eng::Node& panel) {
  const UserData* d = VLUtil::sharedUserData();
  const int icon = d ? d->currentIcon() : 1;
  fnd::RefPtr<eng::Sprite> s;
  float size = 32;
  if (icon != 1) {
    const std::string name = fnd::str::format("limited_icon_%04d.png", {icon});
    if (VLUtil::existCheck(name)) {
      s = VLUtil::ccSpriteDirectWithFile(name);
      size = 26;
    }
  }
  if (!s) s = social::picture("mirel_icon.png");
  if (s->contentSize().width > 0) s->setScaleX(size / s->contentSize().width);
  if (s->contentSize().height > 0) s->setScaleY(size / s->contentSize().height);
  s->setAnchorPoint({0, 1});
  s->setPosition(3, panel.contentSize().height);
  panel.addChild(s.get(), 1);
}

DataTableSource* tableSource() { return VLUtil::sharedPlist(); }

}  // namespace

FriendsScene::FriendsScene() = default;
FriendsScene::~FriendsScene() {
  lifetime_.end();
  restorePlayerFarm();
}

fnd::RefPtr<FriendsScene> FriendsScene::make(Variant variant, WorldMapScene* map, const fnd::Value& row, bool all) {
  auto v = fnd::makeRef<FriendsScene>();
  return v->setup(variant, map, row, all) ? v : nullptr;
}

fnd::RefPtr<FriendsScene> FriendsScene::friendFarm(WorldMapScene* map, const fnd::Value& row) {
  return make(Variant::Friend, map, row, false);
}
fnd::RefPtr<FriendsScene> FriendsScene::randomFarm(WorldMapScene* map, const fnd::Value& row) {
  return make(Variant::Random, map, row, false);
}
fnd::RefPtr<FriendsScene> FriendsScene::randomBeginnerFarm(WorldMapScene* map, const fnd::Value& row) {
  return make(Variant::Beginner, map, row, false);
}
fnd::RefPtr<FriendsScene> FriendsScene::featuredFarm(WorldMapScene* map, const fnd::Value& row) {
  return make(Variant::Featured, map, row, false);
}
fnd::RefPtr<FriendsScene> FriendsScene::friendFarmWithFriendInfo(const fnd::Value& row, bool all) {
  return make(Variant::Ranking, nullptr, row, all);
}

fnd::RefPtr<eng::Scene> FriendsScene::rankingVisitScene(const fnd::Value& row, bool all) {
  auto visit = friendFarmWithFriendInfo(row, all);
  if (!visit) return nullptr;
  auto scene = eng::Scene::create();
  scene->addChild(visit.get(), 0, 0);
  return scene;
}

bool FriendsScene::setup(Variant variant, WorldMapScene* map, const fnd::Value& row, bool all) {
  if (!VLUILayer::init()) return false;
  User* user = VLUtil::sharedUser();
  if (!user) return false;
  variant_ = variant;
  worldMap_ = map;
  friendInfo_ = row;
  all_ = all;
  userCode_ = row.get("code").stringValue();
  const fnd::Value& lv = row.get("lv");
  level_ = lv.isString() ? (lv.stringValue().empty() ? 0 : std::atoi(lv.stringValue().c_str())) : lv.intValue();
  iconId_ = row.get("icon_id").intValue();
  if (variant_ == Variant::Random || variant_ == Variant::Beginner) userIsu_ = row.get("isu").stringValue();
  setTouchEnabled(true);
  setIsInputEnabled(true);
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  addChild(eng::ColorLayer::create({244, 237, 207, 255}).get(), -1, 29);
  map_ = eng::TileMap::create("square.tmx");
  if (!map_) {
    fnd::logError(kLog, "the map \"square.tmx\" could not be loaded");
    return false;
  }
  map_->setAnchorPoint({0.5f, 0.5f});
  if (pad) {
    map_->setPosition(552, 360);
  } else {
    // Where the own farm puts its map: a visit opens on the farm's middle as the own farm does.
    map_->setPosition(290, 175);
    map_->setScale(0.65f);
  }
  addChild(map_.get(), 0, 1);
  waku_ = SelectorAnimations::create();
  waku_->setVisible(false);
  map_->addChild(waku_.get(), int(map_->mapSize().width + map_->mapSize().height + 1), VLMapUtility::kCursorTag);
  // The visit shows its own copy; nothing of the player's farm is drawn or written.
  user->setTiles(&tiles_);
  user->setAnimationDecos(&decos_);
  user->setFriendsMode(true);
  mapU_ = VLMapUtility::initWithMap(map_.get(), user, std::make_shared<FarmTables>(tableSource()));
  if (!mapU_) return false;
  if (VLMirelAnimation* rabbit = mapU_->loadCharacter()) rabbit->setVisible(false);
  mapU_->loadAnimDecos();
  currentScale_ = map_->scale();
  pinchRecognizer_ = fnd::makeRef<eng::PinchGestureRecognizer>(
      lifetime_.guard([this](eng::PinchGestureRecognizer& r) { makepinch(r); }));
  eng::Director::shared().view().addGestureRecognizer(pinchRecognizer_.get());

  auto close = social::button("s_menu_map.png", [this](eng::MenuItem*) {
    variant_ == Variant::Ranking ? callbackMyVillage() : quit();
  });
  if (auto* n = dynamic_cast<eng::Sprite*>(close->normalImage())) n->setFlipX(true);
  if (auto* p = dynamic_cast<eng::Sprite*>(close->selectedImage())) p->setFlipX(true);
  closeButton_ = close.get();
  auto closeMenu = eng::Menu::create({close.get()});
  closeMenu->setPosition(35, 35);
  addChild(closeMenu.get(), 100);

  auto next = social::tintedButton("next_garden.png", [this](eng::MenuItem*) { pushNext(); });
  next->setOpacity(100);
  nextButton_ = next.get();
  auto nextMenu = eng::Menu::create();
  nextMenu->addChild(next.get(), 1, kNextMenuTag);
  nextMenu->setPosition(win.width - 30, 38);
  addChild(nextMenu.get(), 100, kNextMenuTag);

  if (variant_ == Variant::Random || variant_ == Variant::Beginner || variant_ == Variant::Ranking) {
    auto add = social::tintedButton("add_friend.png", [this](eng::MenuItem*) { pushAdd(); });
    addButton_ = add.get();
    auto addMenu = eng::Menu::create({add.get()});
    addMenu->setPosition(pad ? eng::Vec2(35, win.height - 200)
                             : eng::Vec2(35, variant_ == Variant::Ranking ? 175.0f : 170.0f));
    addChild(addMenu.get(), kAddButtonZ);
  }
  if (variant_ == Variant::Friend) statusWindow(friendName(), level_);
  if (variant_ == Variant::Ranking) {
    eng::Node* panel = statusPanel();
    panel->addChild(nameLabel(row.get("name").stringValue()).get(), 3, 99);
    const int rank = row.get("rank").intValue();
    const std::string rankText = rank != 0 ? fnd::str::format(fnd::localized("limited_event10"), {rank})
                                           : fnd::localized("limited_event11");
    auto rankLine = social::label(rankText, 9);
    rankLine->setAnchorPoint({0, 0.5f});
    rankLine->setPosition(15, panel->contentSize().height - 36);
    panel->addChild(rankLine.get(), 112, 5);
    const fnd::Value& point = row.get("point");
    auto points = social::boxLabel(fnd::str::format("%@ %@", {fnd::localized("limited_event62"),
                                                            point.isNull() ? std::string() : point.stringValue()}),
                                   {100, 60}, 9, eng::HAlign::Left);
    // Its box hangs below the rank line: the text starts at the box's top, under that line.
    points->setVerticalAlignment(eng::VAlign::Top);
    points->setAnchorPoint({0, 1});
    points->setPosition(15, panel->contentSize().height - 48);
    panel->addChild(points.get(), 113);
  }
  if (variant_ == Variant::Friend || variant_ == Variant::Ranking) VLUtil::logEvent("m_friend_farm");
  farmLoading_ = true;
  scheduleOnce("deferredInit", lifetime_.guard([this](float) { deferredInit(); }), 0.1f);
  scheduleOnce("renshaCheck", lifetime_.guard([this](float) { renshaCheck(); }), kRenshaSeconds);
  loading_.show(*this);
  return true;
}

std::string FriendsScene::friendName() const { return social::farmName(friendInfo_); }

eng::Node* FriendsScene::statusPanel() {
  if (eng::Node* panel = getChildByTag(kStatusTag)) return panel;
  auto panel = social::picture("main_status_270.png");
  panel->setAnchorPoint({0, 1});
  panel->setPosition(3, VLUtil::winSize().height - 4);
  addChild(panel.get(), 111, kStatusTag);
  if (variant_ != Variant::Featured || VLUtil::sharedUserData()->DebugMode()) addOwnIcon(*panel);
  return panel.get();
}

fnd::RefPtr<eng::TextLabel> FriendsScene::nameLabel(const std::string& name) {
  auto label = social::label(name, 9.5f);
  label->setAnchorPoint({0, 1});
  label->setPosition(36, 98);
  // Right of the icon, above the level or rank line: a long name wraps to two lines, shrinking if
  // it must, inside the status window.
  label->fitInto({kNameWidth, kNameHeight});
  return label;
}

void FriendsScene::statusWindow(const std::string& name, int level) {
  eng::Node* panel = statusPanel();
  panel->removeChildByTag(99);
  panel->addChild(nameLabel(name).get(), 3, 99);
  if (eng::Node* old = panel->getChildByTag(5)) {
    old->setVisible(true);
    return;
  }
  auto lv = social::label(level == 0 ? std::string() : fnd::str::format("Lv %d", {level}), 9);
  lv->setAnchorPoint({0, 0.5f});
  lv->setPosition(7, panel->contentSize().height - 34);
  panel->addChild(lv.get(), 112, 5);
}

void FriendsScene::featuredStatus(int iconId) {
  eng::Node* panel = statusPanel();
  panel->removeChildByTag(99);
  auto text = social::label(fnd::localized("ma1text4"), 10);
  text->setAnchorPoint({0, 1});
  text->setPosition(36, 98);
  panel->addChild(text.get(), 123, 99);
  if (auto icon = VLUtil::farmIconSprite(iconId, VLUtil::isPad() ? 34 : 28)) {
    icon->setAnchorPoint({0, 1});
    icon->setPosition(3, panel->contentSize().height);
    panel->addChild(icon.get(), 621);
  }
}

// ---------------------------------------------------------------------------------------------
// The farm

void FriendsScene::deferredInit() {
  unschedule("deferredInit");
  if (friendInfo_.isNull() || !friendInfo_.isDict()) {
    if (variant_ == Variant::Featured) {
      defaultFeatured();
      return;
    }
    unschedule("renshaCheck");
    social::play("knock.caf");
    loadError("n65title", "n65content");
    return;
  }
  if (User* user = VLUtil::sharedUser()) user->setFriendsMode(true);
  const std::string query = "/farm2/dl?code=" + social::queryValue(userCode_);
  social::signedGetAsync(query, social::kFarmTimeOut, lifetime_.guard([this](fnd::URLResult r) { farmReply(r); }));
}

void FriendsScene::farmReply(const fnd::URLResult& result) {
  if (!isRunning()) {
    fnd::logInfo(kLog, "the farm of ", userCode_, " came after the visit ended; dropped");
    return;
  }
  farmLoading_ = false;
  const bool received = result.received();
  const bool text = received && tessaly::receivedText(result).has_value();
  if (received && !text) {
    if (decordFarm(result.data)) {
      if (variant_ == Variant::Random || variant_ == Variant::Beginner) statusWindow(friendName(), level_);
      else if (variant_ == Variant::Featured) {
        if (VLUtil::sharedUserData()->DebugMode()) statusWindow(friendName(), level_);
        else featuredStatus(iconId_);
      }
    }
    return;
  }
  if (variant_ == Variant::Featured) {
    defaultFeatured();
    return;
  }
  // A reply cut off for its size did come: the farm is refused, as one that does not decode.
  const bool tooLarge = result.error && result.error->code == fnd::URLError::Code::TooLarge;
  if (tooLarge) fnd::logWarning(kLog, "the farm of ", userCode_, " is refused: larger than the reply cap");
  if (text || tooLarge) loadError("n21title", "n21content");
  else loadError("n22title", "n22content");
}

bool FriendsScene::decordFarm(std::span<const uint8_t> bytes) {
  std::string why;
  std::optional<FarmSnapshot> snapshot;
  if (bytes.size() > kMaxSnapshotBytes) why = "larger than " + std::to_string(kMaxSnapshotBytes) + " bytes";
  else snapshot = FarmSnapshot::read(bytes, &why);
  if (snapshot && !snapshot->hasTiles) {
    why = "the snapshot has no \"tiles\"";
    snapshot.reset();
  }
  if (snapshot && snapshot->tiles.size() > kMaxSnapshotTiles) {
    why = std::to_string(snapshot->tiles.size()) + " tiles";
    snapshot.reset();
  }
  if (!snapshot) {
    fnd::logWarning(kLog, "the farm of ", userCode_, " is refused: ", why);
    loadError("n21title", "n21content");
    return false;
  }
  if (snapshot->animationdeco.size() > kMaxSnapshotFlyingDecos) {
    fnd::logWarning(kLog, "the farm of ", userCode_, " lists ", snapshot->animationdeco.size(),
                    " flying decorations; the first ", kMaxSnapshotFlyingDecos, " are shown");
    snapshot->animationdeco.resize(kMaxSnapshotFlyingDecos);
  }
  User* user = VLUtil::sharedUser();
  tiles_ = std::move(snapshot->tiles);
  decos_ = std::move(snapshot->animationdeco);
  user->setTiles(&tiles_);
  user->setAnimationDecos(&decos_);
  user->setExpandLevel(snapshot->appversion ? 1 : 0);
  mapU_->setupMapBoundary();
  mapU_->loadTiles();
  mapU_->loadRabbits();
  mapU_->loadAnimDecos();
  loaded_ = true;
  farmLoading_ = false;
  loading_.hide();
  return true;
}

void FriendsScene::defaultFeatured() {
  const UserData* d = VLUtil::sharedUserData();
  const char* name = d && d->LocalPlistDebug() ? "Featured_old" : "Featured";
  std::optional<std::vector<uint8_t>> bytes;
  if (auto path = fnd::Bundle::main().pathForResource(name, "plist")) bytes = fnd::files::readAll(*path, kMaxSnapshotBytes);
  farmLoading_ = false;
  if (!bytes) {
    fnd::logError(kLog, "the package has no default featured farm (", name, ".plist)");
    loadError("n21title", "n21content");
    return;
  }
  if (decordFarm(*bytes)) featuredStatus(0);
}

void FriendsScene::loadError(const char* titleKey, const char* textKey) {
  unschedule("renshaCheck");
  farmLoading_ = false;
  // The request has ended: its spinner and dimmed screen go before the dialog comes, not over it.
  loading_.hide();
  social::okDialog(*this, titleKey, textKey, kErrorZ, -1, lifetime_.guard([this] { okCallback(); }));
}

void FriendsScene::restorePlayerFarm() {
  User* user = VLUtil::sharedUser();
  if (!user || &user->Tiles() != &tiles_) return;
  if (UserData* d = user->status()) {
    user->setTiles(&d->Tiles());
    user->setAnimationDecos(&d->AnimationDecos());
  }
}

// ---------------------------------------------------------------------------------------------
// Buttons

void FriendsScene::quit() {
  if (!isInputEnabled() || farmLoading_) return;
  if (WorldMapScene* map = worldMap_.get()) map->backPoint();
  else removeFromParentAndCleanup(true);
}

void FriendsScene::callbackMyVillage() {
  if (!isInputEnabled()) return;
  social::play("button_tap2.caf");
  setIsInputEnabled(false);
  VLUtil::logEvent("m_close");
  fnd::RefPtr<eng::Scene> farm = VLTileBaseClass::scene();
  if (!farm) {
    fnd::logError(kLog, "the farm could not be built; the visit stays");
    setIsInputEnabled(true);
    return;
  }
  eng::Director::shared().replaceScene(eng::FadeTransition::create(1.4f, farm.get(), {255, 255, 255}).get());
}

void FriendsScene::pushNext() {
  if (!isInputEnabled()) return;
  if (variant_ == Variant::Ranking) {
    nextFriendScene();
    return;
  }
  WorldMapScene* map = worldMap_.get();
  if (!map) return;
  switch (variant_) {
    case Variant::Friend: map->nextFriendScene(); break;
    case Variant::Random: map->nextRandomScene(); break;
    case Variant::Beginner: map->nextBeginnerRandomScene(); break;
    case Variant::Featured: map->nextFeaturedScene(); break;
    case Variant::Ranking: break;
  }
}

void FriendsScene::nextFriendScene() {
  User* user = VLUtil::sharedUser();
  if (!user) return;
  const fnd::Value& list = all_ ? user->limitedEventRankingAll() : user->limitedEventRankingSelf();
  if (!list.isArray() || list.array()->empty()) return;
  int index = user->rankingIndex() + 1;
  if (index >= int(list.array()->size())) index = 0;
  user->setRankingIndex(index);
  if (auto next = rankingVisitScene((*list.array())[size_t(index)], all_)) eng::Director::shared().replaceScene(next.get());
}

void FriendsScene::pushAdd() {
  if (!isInputEnabled() || !addButton_ || !addButton_->isEnabled()) return;
  const social::FriendReply reply = social::sendFriendRequest(userCode_, "random");
  setIsInputEnabled(false);
  if (reply == social::FriendReply::Success) addButton_->setEnabled(false);
  social::showFriendReply(*this, reply, lifetime_.guard([this] {
    setIsInputEnabled(true);
    removeChildByTag(social::kFriendReplyTag);
  }));
}

void FriendsScene::okCallback() {
  loading_.hide();
  if (variant_ == Variant::Ranking) {
    setIsInputEnabled(true);
    callbackMyVillage();
    return;
  }
  social::play("menuClose_Open.wav");
  if (WorldMapScene* map = worldMap_.get()) map->backPointError();
}

void FriendsScene::renshaCheck() {
  unschedule("renshaCheck");
  if (nextButton_) nextButton_->setOpacity(255);
}

// ---------------------------------------------------------------------------------------------
// Scroll and pinch

float FriendsScene::pinchTo(float s) {
  const float low = VLUtil::isPad() ? kPadMinScale : kPhoneMinScale;
  s = std::max(low, std::min(s, kMaxScale));
  map_->setScale(s);
  map_->setPosition(mapU_->mapFix(map_->position()));
  currentScale_ = s;
  return s;
}

void FriendsScene::makepinch(eng::PinchGestureRecognizer& r) {
  if (!isInputEnabled() || !map_ || !mapU_) return;
  if (r.state() == eng::PinchGestureRecognizer::Began && currentScale_ != 0) {
    mapU_->setAnchor(r.locationOfTouch(0), r.locationOfTouch(1));
    isPinching_ = true;
    r.setScale(currentScale_);
  } else if (r.state() == eng::PinchGestureRecognizer::Ended) {
    isPinching_ = false;
    currentScale_ = r.scale();
  }
  const float s = r.scale();
  if (s != 0 && std::isfinite(s)) pinchTo(s);
}

void FriendsScene::registerWithTouchDispatcher() { registerTargeted(-127, true); }

bool FriendsScene::onTouchBegan(eng::Touch& touch) {
  if (!isInputEnabled() || !mapU_) return false;
  unschedule("deaccelerate");
  scrollDistance_ = {};
  isDragging_ = false;
  VLMapUtility& u = *mapU_;
  u.mapTouchPoint = map_->convertTouchToNodeSpace(touch);
  u.tilePoint = u.convertNodeSpaceToTilePosition2(u.mapTouchPoint);
  u.mapFixedPoint = u.positionAt(u.tilePoint);
  return true;
}

void FriendsScene::onTouchMoved(eng::Touch& touch) {
  if (!mapU_) return;
  isDragging_ = true;
  VLMapUtility& u = *mapU_;
  u.tilePoint = u.convertNodeSpaceToTilePosition2(map_->convertTouchToNodeSpace(touch));
  u.touchScreenPoint = touch.location();
  // The fingers of a pinch zoom the map and do not move it: the deceleration that follows their
  // lift has nothing to carry on.
  if (isPinching_) {
    scrollDistance_ = {};
    return;
  }
  // Each finger moves the map by its own step since its previous event, never by the distance to
  // another finger.
  scrollDistance_ = touch.location() - touch.previousLocation();
  map_->setPosition(mapU_->mapFix(map_->position() + scrollDistance_));
}

void FriendsScene::onTouchEnded(eng::Touch&) {
  if (isDragging_ || isPinching_) schedule("deaccelerate", [this](float dt) { deaccelerate(dt); });
}

void FriendsScene::onTouchCancelled(eng::Touch&) { isPinching_ = false; }

void FriendsScene::deaccelerate(float) {
  map_->setPosition(mapU_->mapFix({map_->position().x + scrollDistance_.x, map_->position().y + scrollDistance_.y}));
  scrollDistance_ = {scrollDistance_.x * 0.95f, scrollDistance_.y * 0.95f};
  if (std::fabs(scrollDistance_.x) <= 1 && std::fabs(scrollDistance_.y) <= 1) unschedule("deaccelerate");
}

void FriendsScene::onExit() {
  loading_.hide();
  if (pinchRecognizer_) eng::Director::shared().view().removeGestureRecognizer(pinchRecognizer_.get());
  pinchRecognizer_ = nullptr;
  restorePlayerFarm();
  if (WorldMapScene* map = worldMap_.get()) map->enableAllTouchEvent();
  VLUILayer::onExit();
}
