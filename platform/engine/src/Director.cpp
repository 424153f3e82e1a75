#include "engine/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Action.h"
#include "engine/ColorLayer.h"
#include "engine/EngineView.h"
#include "engine/RenderContext.h"
#include "engine/Scheduler.h"
#include "engine/Texture.h"
#include "engine/TouchDispatcher.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"

namespace eng {

// --- device profiles ---

const std::vector<DeviceProfile>& DeviceProfile::all() {
  static const std::vector<DeviceProfile> profiles = {
      {"phone", {480, 320}, 1, false, false},
      {"phone-retina", {480, 320}, 2, false, true},
      {"phone-568", {568, 320}, 2, false, true},
      {"pad", {1024, 768}, 1, true, false},
      {"pad-retina", {1024, 768}, 2, true, true},
  };
  return profiles;
}

bool DeviceProfile::byName(std::string_view name, DeviceProfile& out) {
  for (auto& p : all())
    if (p.name == name) {
      out = p;
      return true;
    }
  return false;
}

DeviceProfile DeviceProfile::fromEnvironment(std::string_view setting) {
  DeviceProfile p;
  if (const char* env = std::getenv("MIREL_DEVICE"); env && *env) {
    if (byName(env, p)) return p;
    fnd::logWarning("engine", "MIREL_DEVICE names no known device: ", env);
  }
  if (!setting.empty()) {
    if (byName(setting, p)) return p;
    fnd::logWarning("engine", "the device setting names no known device: ", setting);
  }
  byName("phone-retina", p);
  return p;
}

std::string applyResourceSuffix(std::string_view file, std::string_view suffix) {
  if (suffix.empty()) return std::string(file);
  size_t slash = file.find_last_of('/');
  size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  size_t ext = file.size();
  static const std::string_view doubles[] = {".pvr.ccz", ".pvr.gz", ".plist.gz", ".tmx.gz"};
  bool found = false;
  for (auto d : doubles)
    if (file.size() > base + d.size() && file.substr(file.size() - d.size()) == d) {
      ext = file.size() - d.size();
      found = true;
    }
  if (!found) {
    size_t dot = file.find_last_of('.');
    if (dot != std::string_view::npos && dot > base) ext = dot;
  }
  std::string_view stem = file.substr(0, ext);
  if (stem.size() >= suffix.size() && stem.substr(stem.size() - suffix.size()) == suffix) return std::string(file);
  std::string out(stem);
  out += suffix;
  out += file.substr(ext);
  return out;
}

// --- Director ---

Director& Director::shared() {
  // Never destroyed: nodes still alive at exit reach it from their destructors.
  static Director* director = new Director();
  return *director;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()), actionManager_(std::make_unique<ActionManager>()),
      touchDispatcher_(std::make_unique<TouchDispatcher>()), view_(std::make_unique<EngineView>()) {
  DeviceProfile::byName("phone-retina", profile_);
}

void Director::reset() {
  end();
  drainReleasePool();
  next_.reset();
  stack_.clear();
  running_.reset();
  scheduler_->unscheduleEverything();
  actionManager_->removeEverything();
  touchDispatcher_->removeAll();
  touchDispatcher_->setDispatchEvents(true);
  view_->reset();
  paused_ = false;
  animating_ = true;
  nextDeltaZero_ = false;
  ended_ = false;
  frames_ = 0;
  lastDelta_ = 0;
  sendCleanupToScene_ = false;
  overlays_.clear();
  purgeHandlers_.clear();
  drainReleasePool();
}

void Director::configure(const DeviceProfile& profile) {
  profile_ = profile;
  retina_ = false;
}

Size Director::winSizeInPixels() const {
  float s = contentScaleFactor();
  return {profile_.points.width * s, profile_.points.height * s};
}

bool Director::enableRetina(bool on) {
  if (!on) {
    retina_ = false;
    return true;
  }
  if (!profile_.retinaCapable || profile_.contentScale <= 1) return false;
  retina_ = true;
  return true;
}

std::string Director::resourceSuffix() const {
  if (profile_.pad) return isRetina() ? suffixes_.retinaPad : suffixes_.pad;
  return isRetina() ? suffixes_.retinaPhone : std::string();
}

std::vector<std::string> Director::resourceCandidates(std::string_view file) const {
  std::vector<std::string> out;
  std::string suffix = resourceSuffix();
  if (!suffix.empty()) {
    std::string withSuffix = applyResourceSuffix(file, suffix);
    if (withSuffix != file) out.push_back(std::move(withSuffix));
  }
  out.emplace_back(file);
  return out;
}

std::vector<Scene*> Director::sceneStack() const {
  std::vector<Scene*> out;
  for (auto& s : stack_) out.push_back(s.get());
  return out;
}

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  if (!stack_.empty() || running_) {
    fnd::logWarning("engine", "runWithScene: a scene is already running; replacing it");
    replaceScene(scene);
    return;
  }
  ended_ = false;
  pushScene(scene);
  startAnimation();
}

void Director::pushScene(Scene* scene) {
  if (!scene) return;
  ended_ = false;
  sendCleanupToScene_ = false;
  stack_.emplace_back(scene);
  next_ = scene;
}

void Director::popScene() {
  if (stack_.empty()) return;
  stack_.pop_back();
  if (stack_.empty()) {
    end();
    return;
  }
  sendCleanupToScene_ = true;
  next_ = stack_.back();
}

void Director::replaceScene(Scene* scene) {
  if (!scene) return;
  if (stack_.empty()) {
    runWithScene(scene);
    return;
  }
  sendCleanupToScene_ = true;
  stack_.back() = scene;
  next_ = scene;
}

void Director::setNextScene() {
  fnd::RefPtr<Scene> next = std::move(next_);
  next_.reset();
  if (!next || next == running_) return;
  bool runningIsTransition = dynamic_cast<TransitionScene*>(running_.get()) != nullptr;
  bool newIsTransition = dynamic_cast<TransitionScene*>(next.get()) != nullptr;
  fnd::RefPtr<Scene> old = running_;
  // A transition takes the outgoing scene over: it leaves when the transition ends.
  if (old && !newIsTransition) {
    old->onExitTransitionDidStart();
    old->onExit();
    if (sendCleanupToScene_) old->cleanup();
  }
  running_ = next;
  // The scene a transition brought in is running already and was told that the transition ended.
  if (!running_->isRunning()) running_->onEnter();
  if (!runningIsTransition) running_->onEnterTransitionDidFinish();
}

void Director::pause() {
  if (paused_) return;
  paused_ = true;
}

void Director::resume() {
  if (!paused_) return;
  paused_ = false;
  nextDeltaZero_ = true;
}

void Director::startAnimation() {
  if (animating_) return;
  animating_ = true;
  nextDeltaZero_ = true;
}

void Director::stopAnimation() { animating_ = false; }

void Director::end() {
  if (running_) {
    fnd::RefPtr<Scene> old = running_;
    if (old->isRunning()) {
      old->onExitTransitionDidStart();
      old->onExit();
    }
    old->cleanup();
  }
  running_.reset();
  next_.reset();
  stack_.clear();
  ended_ = true;
}

void Director::purgeCachedData() {
  for (auto& h : purgeHandlers_) h();
}

void Director::tick(double dt, RenderContext* ctx) {
  // Work handed to the main thread runs first, also while no frames are drawn.
  fnd::RunLoop::main().drain();
  if (!animating_) return;
  if (nextDeltaZero_ || dt < 0) {
    dt = 0;
    nextDeltaZero_ = false;
  }
  lastDelta_ = dt;
  totalTime_ += dt;
  ++frames_;
  view_->deliverQueued();
  if (!paused_) {
    actionManager_->update(static_cast<float>(dt));
    scheduler_->update(static_cast<float>(dt));
  }
  if (next_) setNextScene();
  if (ctx) {
    drawScene(*ctx);
    TextureCache::shared().frameDrawn();
  }
  drainReleasePool();
}

void Director::keepUntilFrameEnd(fnd::Ref* object) {
  if (object) releasePool_.emplace_back(object);
}

void Director::drainReleasePool() {
  // Destructors may remove (and so pool) more nodes: repeat until nothing is left.
  for (int round = 0; !releasePool_.empty() && round < 100; ++round) {
    std::vector<fnd::RefPtr<fnd::Ref>> pool;
    pool.swap(releasePool_);
    pool.clear();
  }
}

void Director::drawScene(RenderContext& ctx) {
  if (running_) {
    fnd::RefPtr<Scene> s = running_;
    s->visit(ctx, Affine::identity());
  }
  for (auto& o : overlays_) o(ctx);
}

// --- transitions ---

// The outgoing scene is the one running when the transition is made.
TransitionScene::TransitionScene(float duration, Scene* in)
    : in_(in), out_(Director::shared().runningScene()), duration_(duration > 0 ? duration : 0) {
  if (out_.get() == in_.get()) out_.reset();
}

void TransitionScene::onEnter() {
  Director::shared().touchDispatcher().setDispatchEvents(false);
  Scene::onEnter();
  if (out_) out_->onExitTransitionDidStart();
  if (in_ && !in_->isRunning()) in_->onEnter();
}

void TransitionScene::onExit() {
  Scene::onExit();
  Director::shared().touchDispatcher().setDispatchEvents(true);
  if (out_ && out_->isRunning()) out_->onExit();
  if (in_) in_->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
  Scene::cleanup();
  if (out_ && Director::shared().isSendCleanupToScene()) out_->cleanup();
  out_.reset();
}

void TransitionScene::finish() {
  if (in_) in_->setVisible(true);
  if (out_) out_->setVisible(true);
  Director::shared().replaceScene(in_.get());
}

void TransitionScene::hideOutShowIn() { showIn_ = true; }

void TransitionScene::visitScenes(RenderContext& ctx) {
  Scene* s = showIn_ ? in_.get() : out_.get();
  if (s) s->visit(ctx, Affine::identity());
}

fnd::RefPtr<FadeTransition> FadeTransition::create(float duration, Scene* in, Color3B color) {
  return fnd::RefPtr<FadeTransition>(new FadeTransition(duration, in, color));
}

FadeTransition::FadeTransition(float duration, Scene* in, Color3B color) : TransitionScene(duration, in), color_(color) {}

void FadeTransition::onEnter() {
  TransitionScene::onEnter();
  cover_ = ColorLayer::create({color_.r, color_.g, color_.b, 0});
  addChild(cover_, 2147483647);
  // Fade to the colour over the first half, show the new scene, fade back over the second half.
  auto elapsed = std::make_shared<double>(0);
  bool* swapped = &showIn_;
  schedule(
      "fadeStep",
      [this, elapsed, swapped](float dt) {
        *elapsed += dt;
        double half = duration_ / 2;
        auto* layer = static_cast<ColorLayer*>(cover_.get());
        if (*elapsed + Scheduler::kEpsilon < half) {
          layer->setOpacity(static_cast<uint8_t>(std::lround(255.0 * *elapsed / half)));
          return;
        }
        if (!*swapped) hideOutShowIn();
        if (*elapsed + Scheduler::kEpsilon < duration_) {
          layer->setOpacity(static_cast<uint8_t>(std::lround(255.0 * std::clamp(1.0 - (*elapsed - half) / half, 0.0, 1.0))));
          return;
        }
        layer->setOpacity(0);
        unschedule("fadeStep");
        finish();
      },
      0);
}

void FadeTransition::onExit() {
  unschedule("fadeStep");
  TransitionScene::onExit();
}

uint8_t FadeTransition::coverOpacity() const {
  return cover_ ? static_cast<const ColorLayer*>(cover_.get())->opacity() : 0;
}

void FadeTransition::visit(RenderContext& ctx, const Affine& parentToWorld) {
  visitScenes(ctx);
  Scene::visit(ctx, parentToWorld);
}

}  // namespace eng
