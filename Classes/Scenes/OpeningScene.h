#pragma once
// OpeningScene: the title screen. The first scene after launch, and the scene the game returns to
// when it restarts, when the farm or its status menu goes back to the title and when the options,
// help or credits screens are left.
//
// It shows the logo and four buttons (Play, Options, Help, Credits), plays the title music,
// scrolls the current notice of the static-content host ("notice_<language>.txt") in a bar along
// the top edge, and opens the web notice board on a touch at the top or on the info button. Play
// passes the device-clock check, fades the music out and the screen to white, starts the download
// of the local-notification schedule and falls through the transition into the game (straight
// into it in debug mode). A notice that changed since the last one shown sets
// User::notificationFlag, and the farm then shows the board once.
//
// The scene Play leads to is the farm scene maker's (installed by the application); without one
// a new farm scene.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QNLocalNotificationSetter.h"
#include "UILayers/VLUILayer.h"
#include "foundation/Url.h"
#include "ui/Controls.h"

class OpeningScene : public VLUILayer, public QNLocalNotificationSetterDelegate, public fnd::URLConnectionDelegate {
 public:
  static constexpr int kCoverTag = 910, kCoverZ = 1000;
  static constexpr int kMenuTag = 0, kMenuZ = 1;
  static constexpr int kNoticeBarTag = 111, kNoticeBarZ = 1;
  static constexpr int kBoardTag = 94, kBoardZ = 700;
  static constexpr float kNoticeBarHeight = 22, kTopEdge = 45;
  static constexpr float kFadeStep = 0.05f, kVolumeStep = 0.025f, kSceneFade = 1.4f;
  static constexpr const char* kNoticeTextKey = "noticeText";

  using SceneMaker = std::function<fnd::RefPtr<eng::Scene>()>;
  // The scene the title leads into (the farm, or the tutorial for a new player).
  static void setFarmSceneMaker(SceneMaker maker);
  // The maker's scene, else a new scene holding a new farm scene; null when it cannot be built.
  static fnd::RefPtr<eng::Scene> farmScene();

  // A new engine scene holding a new title layer.
  static fnd::RefPtr<eng::Scene> scene();
  static fnd::RefPtr<OpeningScene> node();
  ~OpeningScene() override;

  void onEnter() override;
  void onExit() override;
  void onTouchesEnded(const eng::TouchSet& touches) override;

  // --- the buttons ---
  void startCallback();
  void optionCallback();
  void helpCallback();
  void creditCallback();
  // --- the web notice board ---
  void noticeCallback();
  void cancelNotice();
  // --- the notice download ---
  void didReceiveResponse(const fnd::URLResponse& response) override;
  void didReceiveData(std::span<const uint8_t> data) override;
  void didFinish() override;
  void didFail(const fnd::URLError& error) override;
  void makeNotificationBar(const std::optional<std::string>& text);
  // --- Play ---
  void removeInfoRelated();
  void fadeOutBackGroundMusicAndChangeScene();
  void fadeOutBackGroundMusicScheduler(float dt);
  void repositionSprite(float dt);
  void startDownloadDat();
  // The clock dialog's OK.
  void apologyOK();
  // --- QNLocalNotificationSetterDelegate ---
  void localNotificationSetSucceed() override {}

  int state() const { return _state; }
  bool pushstarting() const { return pushstarting_; }
  ui::Button* infoBtn() const { return infoBtn_.get(); }
  float tempVolume() const { return tempVolume_; }
  QNLocalNotificationSetter* lnSetter() const { return lnSetter_.get(); }
  // The notice download was started and has not ended yet.
  bool noticeLoading() const { return connection_ && !connection_->isDone() && !connection_->isCancelled(); }
  const char* kindName() const override { return "OpeningScene"; }

  // The notice language for the device's first preferred language.
  static std::string getLocalLangage();
  // "<notice folder>/notice_<language>.txt"; "" without a static host.
  static std::string noticeAddress(bool debugMode);

 private:
  void build();
  void leaveFor(const char* logName, const char* effect, fnd::RefPtr<eng::Node> screen);
  bool built_ = false;
  int _state = 0;
  bool pushstarting_ = false;
  float tempVolume_ = 0;
  fnd::RefPtr<ui::Button> infoBtn_;
  std::optional<std::vector<uint8_t>> rData_;
  std::shared_ptr<fnd::URLConnection> connection_;
  fnd::RefPtr<QNLocalNotificationSetter> lnSetter_;
  fnd::RefPtr<eng::Node> leavingBar_;
};
