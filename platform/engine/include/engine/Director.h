#pragma once
// The director: the scene stack, the frame step, pause, the device profile and window size.
//
// One frame (`tick`): run the main-thread queue (fnd::RunLoop::main()), deliver queued input, step
// actions and timers (unless paused), switch scenes if one was asked for, draw into the given
// context, then release the nodes removed during the frame that nobody else holds.
// Scene changes asked for during a frame happen at its end: the stack changes at once, the running
// scene at the frame boundary. So popScene followed by replaceScene in one handler replaces the scene
// below the popped one. Replacing without a transition builds the new scene first (the caller did),
// then the old scene leaves (onExit, cleanup), then the new one enters.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "foundation/Ref.h"

namespace eng {

class ActionManager;
class EngineView;
class RenderContext;
class Scheduler;
class TouchDispatcher;

// A device the game can run as: window size in points, pixels per point, pad or phone.
struct DeviceProfile {
  std::string name;       // "phone", "phone-retina", "phone-568", "pad", "pad-retina"
  Size points{480, 320};  // landscape window size in points
  float contentScale = 1;
  bool pad = false;
  bool retinaCapable = false;  // the answer of enableRetina(true)

  // Known profiles: "phone" 480x320 @1x, "phone-retina" 480x320 @2x, "phone-568" 568x320 @2x,
  // "pad" 1024x768 @1x, "pad-retina" 1024x768 @2x. Unknown names give nothing.
  static bool byName(std::string_view name, DeviceProfile& out);
  static const std::vector<DeviceProfile>& all();
  // The profile named by MIREL_DEVICE, else by `setting` (a stored choice), else "phone-retina".
  static DeviceProfile fromEnvironment(std::string_view setting = {});
};

// File-name suffixes by device kind, tried before the plain name ("name@2x.png", then "name.png").
// The engine's own defaults are "-hd" (retina phone), "-ipad" (pad) and "-ipadhd" (retina pad); the
// game sets its own at start-up. There is no chain of fallback suffixes: the suffixed name, then the
// plain one.
struct ResourceSuffixes {
  std::string retinaPhone = "-hd";
  std::string pad = "-ipad";
  std::string retinaPad = "-ipadhd";
};

// "name.png" + "@2x" → "name@2x.png": the suffix goes before the extension (".pvr.ccz" and
// ".plist.gz" count as one); a name that already ends in the suffix is left as it is.
std::string applyResourceSuffix(std::string_view file, std::string_view suffix);

class Director {
 public:
  static Director& shared();

  // Back to the start state: no scenes, no timers, actions or touch handlers, animation on,
  // not paused. Tests call it between cases.
  void reset();

  // --- device and window ---
  void configure(const DeviceProfile& profile);
  const DeviceProfile& profile() const { return profile_; }
  Size winSize() const { return profile_.points; }
  Size winSizeInPixels() const;
  float contentScaleFactor() const { return retina_ ? profile_.contentScale : 1.0f; }
  // Asks for the high-resolution display; true when the device has one (then enabled).
  bool enableRetina(bool on);
  bool isRetina() const { return retina_ && profile_.contentScale > 1; }
  bool isPad() const { return profile_.pad; }
  void setResourceSuffixes(ResourceSuffixes s) { suffixes_ = std::move(s); }
  const ResourceSuffixes& resourceSuffixes() const { return suffixes_; }
  // The suffix for the device now ("" when none applies).
  std::string resourceSuffix() const;
  // The names to try for a resource file, best first.
  std::vector<std::string> resourceCandidates(std::string_view file) const;
  // View coordinates (origin top left) ↔ engine coordinates (origin bottom left), in points.
  Vec2 viewToEngine(Vec2 view) const { return {view.x, winSize().height - view.y}; }
  Vec2 engineToView(Vec2 gl) const { return {gl.x, winSize().height - gl.y}; }

  // --- scenes ---
  void runWithScene(Scene* scene);
  void pushScene(Scene* scene);
  void popScene();
  void replaceScene(Scene* scene);
  Scene* runningScene() const { return running_.get(); }
  // The stack, bottom first (the top is the scene running after the next frame boundary).
  std::vector<Scene*> sceneStack() const;
  size_t sceneCount() const { return stack_.size(); }
  bool isSendCleanupToScene() const { return sendCleanupToScene_; }

  // --- frame loop ---
  void pause();
  void resume();
  bool isPaused() const { return paused_; }
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return animating_; }
  void setNextDeltaTimeZero() { nextDeltaZero_ = true; }
  void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
  double animationInterval() const { return animationInterval_; }
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool displayStats() const { return displayStats_; }
  // Ends the run: the scenes leave and the stack empties.
  void end();
  bool hasEnded() const { return ended_; }
  // Memory warning: the caches owned by the texture side register here.
  void purgeCachedData();
  void addPurgeHandler(std::function<void()> handler) { purgeHandlers_.push_back(std::move(handler)); }

  // Keeps an object alive to the end of the current frame (nodes removed from their parent go here,
  // so that code running in a removed node's handler can finish). Drained at the end of each tick.
  void keepUntilFrameEnd(fnd::Ref* object);
  // Releases what was kept; done by tick and reset.
  void drainReleasePool();

  // One frame of dt seconds. With a context, the running scene is drawn into it.
  void tick(double dt, RenderContext* ctx = nullptr);
  // Draws the running scene (and what overlays registered) without running logic.
  void drawScene(RenderContext& ctx);
  // Drawn after the scene each frame (platform views, stats).
  void addOverlayDrawer(std::function<void(RenderContext&)> drawer) { overlays_.push_back(std::move(drawer)); }
  unsigned long frameCount() const { return frames_; }
  double lastDelta() const { return lastDelta_; }
  double totalTime() const { return totalTime_; }

  Scheduler& scheduler() { return *scheduler_; }
  ActionManager& actionManager() { return *actionManager_; }
  TouchDispatcher& touchDispatcher() { return *touchDispatcher_; }
  EngineView& view() { return *view_; }

 private:
  Director();
  void setNextScene();

  DeviceProfile profile_;
  ResourceSuffixes suffixes_;
  bool retina_ = false;
  std::vector<fnd::RefPtr<Scene>> stack_;
  fnd::RefPtr<Scene> running_;
  fnd::RefPtr<Scene> next_;
  bool sendCleanupToScene_ = false;
  bool paused_ = false;
  bool animating_ = true;
  bool nextDeltaZero_ = false;
  bool displayStats_ = false;
  bool ended_ = false;
  double animationInterval_ = 1.0 / 60;
  unsigned long frames_ = 0;
  double lastDelta_ = 0;
  double totalTime_ = 0;
  std::vector<fnd::RefPtr<fnd::Ref>> releasePool_;
  std::vector<std::function<void()>> purgeHandlers_;
  std::vector<std::function<void(RenderContext&)>> overlays_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ActionManager> actionManager_;
  std::unique_ptr<TouchDispatcher> touchDispatcher_;
  std::unique_ptr<EngineView> view_;
};

inline Size winSize() { return Director::shared().winSize(); }

// A scene that shows the way from the running scene to another one. Touches are off while it runs.
// The incoming scene enters at the start, the outgoing one leaves at the end.
class TransitionScene : public Scene {
 public:
  Scene* inScene() const { return in_.get(); }
  Scene* outScene() const { return out_.get(); }
  float duration() const { return duration_; }
  void onEnter() override;
  void onExit() override;
  void cleanup() override;
  const char* kindName() const override { return "Transition"; }

 protected:
  TransitionScene(float duration, Scene* in);
  // Ends the transition: the incoming scene becomes the running scene at the next frame.
  void finish();
  void hideOutShowIn();
  bool showingIn() const { return showIn_; }
  void visitScenes(RenderContext& ctx);

  fnd::RefPtr<Scene> in_, out_;
  float duration_;
  bool showIn_ = false;
};

// Fades the running scene out to a colour over half the time, swaps, and fades the new one in.
class FadeTransition : public TransitionScene {
 public:
  static fnd::RefPtr<FadeTransition> create(float duration, Scene* in, Color3B color = {0, 0, 0});
  void onEnter() override;
  void onExit() override;
  void visit(RenderContext& ctx, const Affine& parentToWorld) override;
  // The opacity of the colour cover now (0..255).
  uint8_t coverOpacity() const;
  const char* kindName() const override { return "FadeTransition"; }

 private:
  FadeTransition(float duration, Scene* in, Color3B color);
  Color3B color_;
  fnd::RefPtr<Node> cover_;
};

}  // namespace eng
