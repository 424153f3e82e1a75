#pragma once
// WorldMapScene: the social hub. A horizontally scrolled map of the player's friends as villages,
// ten to a page, beside three fixed icons leading to a featured farm, random farms and random
// farms of beginners. It opens farm visits (FriendsScene, tag 150 over the map), the friend list,
// the received requests, the friend search and the invitation screen, reloads its lists, and
// leads back to a new farm scene through white.
//
// The three farm lists are fetched on background threads (two tries each); everything that
// touches nodes or the lists the taps read runs on the main thread.
#include <memory>
#include <string>

#include "Social/SocialUi.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Value.h"

class FriendsScene;

class WorldMapScene : public VLUILayer {
 public:
  static constexpr int kVisitTag = 150, kVisitZ = 500;
  static constexpr int kErrorTag = 255, kErrorZ = 777;
  static constexpr int kInviteTag = 54;
  static constexpr int kFirstVillageTag = 56;
  static constexpr int kPerPage = 10;
  // Requests of a fetched list: 1 running, 2 failed, 0 done.
  enum ListState { Done = 0, Running = 1, Failed = 2 };

  // A new scene holding a new map (z 0, tag 0): what the farm's status menu opens.
  static fnd::RefPtr<eng::Scene> scene();
  static fnd::RefPtr<WorldMapScene> create();
  bool init() override;
  ~WorldMapScene() override;
  const char* kindName() const override { return "WorldMapScene"; }

  // Bottom bar.
  void previousPage();
  void nextPage();
  void pushPlistReload();
  void pushMenuFriendList();
  void pushMenuApproval();
  void pushMenuSerchFriend();
  void pushInviteCode();
  void pushInvalidInviteCode();
  void callbackMyVillage();
  // Map icons.
  void callbackFeatured();
  void callbackRandom();
  void callbackRandomBeginner();
  void callbackFriend(eng::MenuItem* village);
  void callbackFriendCore(const fnd::Value& row);

  // Called by a visit.
  FriendsScene* nextFriendScene();
  FriendsScene* nextFeaturedScene();
  FriendsScene* nextRandomScene();
  FriendsScene* nextBeginnerRandomScene();
  void backPoint();
  void backPointError();
  void disableAllTouchEvent();
  void enableAllTouchEvent();
  void closeFriendLayer();

  void updateFriendVillage();
  void checkFriendInfo();
  bool requestFriendPlist();
  void startNowLoading() { loading_.show(*this); }
  void loadingDone() { unschedule("loadingDone"); loading_.hide(); }
  void startconnectionError();
  void renshaCheck();

  // Touch: priority -255, swallowing.
  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onTouchMoved(eng::Touch& touch) override;
  void onTouchEnded(eng::Touch& touch) override;
  void onTouchCancelled(eng::Touch& touch) override;
  void onExit() override;

  // State, for the screens that open from here and for tests.
  const fnd::Array* friends() const { return friends_ ? &*friends_ : nullptr; }
  int currentPage() const { return currentPage_; }
  int selectedIndex() const { return selectedIndex_; }
  bool renshaFlag() const { return renshaFlag_; }
  float mapMinX() const { return mapMinX_; }
  eng::Node* mapBaseLayer() const { return mapBaseLayer_.get(); }
  eng::Menu* mapMenu() const { return mapMenu_.get(); }
  eng::Menu* advanceMenu() const { return advanceMenu_.get(); }
  eng::MenuItem* menuBack() const { return menuBack_; }
  eng::MenuItem* menuForward() const { return menuForward_; }
  eng::TextLabel* pageLabel() const { return menuLabel_.get(); }
  eng::MenuItem* baseIcon(int i) const { return baseMapIcon_[i]; }
  eng::MenuItem* socialButton(int i) const { return socialButtons_[i]; }
  const fnd::Array& featuredUserInfo() const { return featured_; }
  const fnd::Array& randomUserInfo() const { return random_; }
  const fnd::Array& randomBeginnerUserInfo() const { return beginner_; }
  int randomPlistFlag() const { return randomFlag_; }
  int randomBeginnerPlistFlag() const { return beginnerFlag_; }
  int currentRandomIndex() const { return randomIndex_; }
  bool inviteCampaign() const { return inviteCampaign_; }
  bool isLoading() const { return loading_.showing(); }

  // Fisher-Yates with a generator of its own seeded by the whole seconds since 2001 (the shared
  // random stream is left alone).
  static fnd::Array randomizedArray(fnd::Array rows, int64_t seed);

 private:
  void buildMap();
  void setUpBaseVillage();
  void startLoadingRandomFeatured();
  void loadingListDone(int which, bool ok, std::optional<fnd::Array> rows);
  bool knockWhileError();
  FriendsScene* openVisit(fnd::RefPtr<FriendsScene> visit);
  FriendsScene* nextOfList(fnd::Array& rows, int& cursor, int which);
  void visitRandomFarm(fnd::Array& rows, bool beginners);
  void openFriendList(int mode, const char* usageEvent);
  void deaccelerate(float dt);
  void clampMap();

  std::optional<fnd::Array> friends_;
  int currentPage_ = 0, selectedIndex_ = 0;
  std::vector<eng::MenuItem*> friendMapIcon_;
  eng::MenuItem* baseMapIcon_[3] = {};
  eng::Node* basePlates_[3] = {};
  eng::MenuItem* socialButtons_[4] = {};
  fnd::Array featured_, random_, beginner_;
  int featuredIndex_ = 0, randomIndex_ = 0, beginnerIndex_ = 0;
  int randomFlag_ = Running, beginnerFlag_ = Running;
  bool renshaFlag_ = false;
  bool inviteCampaign_ = false;
  fnd::RefPtr<eng::Node> mapNode_, mapBaseLayer_;
  fnd::RefPtr<eng::Menu> mapMenu_, advanceMenu_;
  eng::MenuItem* menuBack_ = nullptr;
  eng::MenuItem* menuForward_ = nullptr;
  fnd::RefPtr<eng::TextLabel> menuLabel_;
  float mapMinX_ = 0, mapMaxX_ = 0;
  float spread_ = 1;  // how much wider than the narrow phone the map is laid out
  eng::Vec2 lastPoint_;
  float scrollSpeed_ = 0;
  bool isDragging_ = false;
  social::LoadingOverlay loading_;
};
