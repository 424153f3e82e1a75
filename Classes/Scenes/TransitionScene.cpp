/*
 * Lays out the whole picture in initScene but starts no movement there: atEntry stores each action
 * with its node, and onEnterTransitionDidFinish runs them together. Two one-shot timers then
 * follow in a chain, the first fading in the white cover and the second asking OpeningScene for
 * the next scene and switching to it. If that scene cannot be built, control returns to the title.
 */
#include "Scenes/TransitionScene.h"

#include "Scenes/FrontEnd.h"
#include "Scenes/OpeningScene.h"
#include "UILayers/StoreWindowSupport.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLabel.h"
#include "foundation/Log.h"

namespace {

// A negative y starts a sweet below the bottom edge, so the lower it is, the later it rises into
// view.
struct Sweet {
  const char* picture;
  float x, y;  // fractions of the window
  float rotation, scale;
  bool far;  // tinted, below the rabbit
};
constexpr Sweet kSweets[] = {
    {"cake_cheesecake.png", 0.5f, 0.2f, 24, 0.6f, true},      {"sweets_lollipop.png", 0.3f, 0.1f, 342, 0.9f, false},
    {"cake_coffeecake.png", 0.6f, -0.2f, 342, 1.0f, false},   {"cake_rollcake.png", 0.15f, -0.1f, 342, 0.5f, true},
    {"pastry_apricotscone.png", 0.82f, -0.2f, 42, 0.6f, true}, {"cake_tiramisu.png", 0.4f, -0.24f, 342, 0.5f, true},
    {"sweets_candycane.png", 0.25f, -0.55f, 86, 0.9f, false}, {"pastry_cruller.png", 0.72f, -0.86f, 69, 1.0f, false},
    {"pastry_pumpkinpie.png", 0.36f, -1.1f, 42, 1.0f, false}, {"pastry_cherrytart.png", 0.52f, -0.5f, 342, 0.5f, true},
};

}  // namespace

fnd::RefPtr<eng::Scene> TransitionScene::scene() { return frontend::sceneWith(node().get()); }

fnd::RefPtr<TransitionScene> TransitionScene::node() {
  auto layer = fnd::makeRef<TransitionScene>();
  if (!layer->initScene()) return nullptr;
  return layer;
}

TransitionScene::~TransitionScene() { lifetime_.end(); }

bool TransitionScene::initScene() {
  const eng::Size win = VLUtil::winSize();
  const float w = win.width, h = win.height;
  // Starts fully transparent above everything else. initlayerToAdd finds it again by its tag.
  addChild(eng::ColorLayer::create({255, 255, 255, 0}).get(), kCoverZ, kCoverTag);

  fnd::RefPtr<eng::Animation> fall = eng::Animation::create({}, 0.15f);
  // Loads mirelfall01.png to mirelfall08.png; at 0.15 s a frame, one loop takes 1.2 s.
  for (int i = 1; i <= 8; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "mirelfall%02d.png", i);
    fall->addSpriteFrameWithName(name);
  }
  fall->setRestoreOriginalFrame(false);
  eng::AnimationCache::shared().addAnimation(fall.get(), kFallAnimation);
  fnd::RefPtr<eng::Sprite> rabbit = VLUtil::ccSpriteDirectWithFile("mirelfall01.png");
  rabbit->setPosition({0.35f * w, 1.35f * h});
  addChild(rabbit.get(), 10);
  atEntry(rabbit.get(), eng::RepeatForever::create(eng::Animate::create(fall.get())));
  // Starts above the top edge and outlasts the scene. In a window 320 high it begins at 432 and
  // has dropped about 504 after 5.5 s, to about -72, so the rabbit has fallen out of the picture
  // before the change.
  atEntry(rabbit.get(), eng::MoveBy::create(6, {0, -550}));

  fnd::RefPtr<eng::Sprite> background = storewin::picture("loading_bg.jpg");
  // A picture without a height falls back to the window's, which gives a scale of 1 instead of a
  // division by zero. The side edges use this scale too.
  const float bgHeight = background->contentSize().height > 0 ? background->contentSize().height : h;
  const float bgScale = h / bgHeight;
  background->setPosition({w / 2, h / 2});
  VLUtil::coverWindow(*background);
  addChild(background.get(), 1);

  fnd::RefPtr<eng::Sprite> sign = VLUtil::ccSpriteDirectWithFile("going_down.png");
  sign->setAnchorPoint({1, 0});
  sign->setPosition({0.89f * w, 0.11f * h});
  addChild(sign.get(), 10);
  const eng::Size signSize = sign->contentSize();
  for (int i = 0; i < 3; ++i) {
    fnd::RefPtr<eng::TextLabel> dot = eng::TextLabel::create(".", VLUtil::defaultFontName(), 36);
    dot->setColor({250, 245, 212});
    dot->setPosition({(0.89f + 0.075f * i) * signSize.width, 0.27f * signSize.height});
    dot->setVisible(false);
    sign->addChild(dot.get(), 0);
    // Each dot's two delays add up to 2 s, so the three stay in step. They appear at 0.5, 1.0 and
    // 1.5 s and all vanish at 2 s, when the cycle restarts.
    atEntry(dot.get(), eng::RepeatForever::create(eng::Sequence::create({eng::DelayTime::create((i + 1) * 0.5f), eng::Show::create(),
                                                                          eng::DelayTime::create((3 - i) * 0.5f), eng::Hide::create()})));
  }

  fnd::RefPtr<eng::Sprite> top = VLUtil::ccSpriteDirectWithFile("edge_top.png");
  const float topWidth = top->contentSize().width > 0 ? top->contentSize().width : w;
  top->setAnchorPoint({0.5f, 1});
  top->setPosition({0.504f * w, h});
  top->setScale(w / topWidth);
  fnd::RefPtr<eng::Sprite> bottom = VLUtil::ccSpriteDirectWithFile("edge_bottom.png");
  bottom->setAnchorPoint({0.5f, 0});
  bottom->setPosition({0.504f * w, 0});
  bottom->setScale(w / topWidth);
  fnd::RefPtr<eng::Sprite> left = VLUtil::ccSpriteDirectWithFile("edge_left.png");
  left->setAnchorPoint({0, 0.5f});
  left->setPosition({0, 0.5f * h});
  left->setScale(bgScale);
  fnd::RefPtr<eng::Sprite> right = VLUtil::ccSpriteDirectWithFile("edge_right.png");
  right->setAnchorPoint({1, 0.5f});
  right->setPosition({w, 0.5f * h});
  right->setScale(bgScale);
  for (eng::Sprite* edge : {top.get(), bottom.get(), left.get(), right.get()}) addChild(edge, 12);

  for (const Sweet& s : kSweets) {
    fnd::RefPtr<eng::Sprite> sweet = storewin::picture(s.picture);
    sweet->setPosition({s.x * w, s.y * h});
    sweet->setRotation(s.rotation);
    sweet->setScale(s.scale);
    if (s.far) sweet->setColor({180, 180, 180});
    // Depth comes from the z order: background 1, far sweets 9, rabbit and sign 10, near sweets
    // 11, edges 12.
    addChild(sweet.get(), s.far ? 9 : 11);
    // Near sweets rise faster than far ones, which gives the depth its parallax. In a window 320
    // high the lowest, at -1.1, starts at -352 and has risen about 458 by 5.5 s, reaching about
    // 106.
    atEntry(sweet.get(), eng::MoveBy::create(6, {0, s.far ? 300.0f : 500.0f}));
  }
  return true;
}

// Holds a reference to both node and action until entry, when the list is run and emptied.
void TransitionScene::atEntry(eng::Node* node, fnd::RefPtr<eng::Action> action) {
  atEntry_.push_back({fnd::RefPtr<eng::Node>(node), std::move(action)});
}

// Entry is the end of the fade into the scene: the fall, the dots, the sweets and both timers
// start together there, on one clock.
void TransitionScene::onEnterTransitionDidFinish() {
  eng::Layer::onEnterTransitionDidFinish();
  // The actions and the timer chain must start only once, even if the scene is entered again.
  if (started_) return;
  started_ = true;
  for (auto& [node, action] : atEntry_) node->runAction(action.get());
  atEntry_.clear();
  scheduleOnce("initlayerToAdd", lifetime_.guard([this](float) { initlayerToAdd(); }), kFirstDelay);
}

// The cover is fully white after 1 s and the change comes at 1.5 s, leaving half a second of plain
// white to hide the switch.
void TransitionScene::initlayerToAdd() {
  if (eng::Node* cover = getChildByTag(kCoverTag)) cover->runAction(eng::FadeTo::create(kCoverFade, 255).get());
  scheduleOnce("changeScene", lifetime_.guard([this](float) { changeScene(); }), kSecondDelay);
}

void TransitionScene::changeScene() {
  fnd::RefPtr<eng::Scene> next = OpeningScene::farmScene();
  if (!next) {
    // Nothing to fall into: back to the title rather than a white screen for ever.
    fnd::logError("transition", "the game's first scene could not be built; back to the title");
    frontend::backToTitle();
    return;
  }
  // A bare pointer to the next scene's first child, or null if it has none. It is valid only as
  // long as that scene keeps the child.
  layerToAdd_ = next->children().empty() ? nullptr : next->children().front().get();
  eng::Director::shared().replaceScene(next.get());
}
