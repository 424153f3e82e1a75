// Action timing, composites, and callbacks that change the tree in mid-step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "E1Fixture.h"
#include "engine/Sprite.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/SpriteFrame.h"
#include "engine/ColorLayer.h"

using namespace eng;
using e1test::EngineFixture;

namespace {
class ActionTest : public EngineFixture {};
}  // namespace

// The frame rule: the first frame an action runs counts as zero time, then every frame adds 1/60 s.
// A 0.2 s action (12 frames of time) started before a frame therefore reaches its end on the 13th frame.
TEST_F(ActionTest, PointTwoSecondScaleEndsOnFrameThirteen) {
  auto n = Node::create();
  scene->addChild(n);
  n->setScale(0.01f);
  n->runAction(ScaleTo::create(0.2f, 1.1f));
  step(1);
  EXPECT_FLOAT_EQ(n->scale(), 0.01f);  // frame 1: t = 0
  step(11);
  EXPECT_LT(n->scale(), 1.1f);  // frame 12: t = 11/12
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
  step(1);
  EXPECT_FLOAT_EQ(n->scale(), 1.1f);  // frame 13: done
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// Opening: scale 0.01 at once, 1.1 in 0.2 s, 1.0 in 0.04 s. Closing: 1.1 in 0.04 s, 0.01 in 0.15 s.
TEST_F(ActionTest, PopupMotionFramesAreExact) {
  auto popup = Layer::create();
  scene->addChild(popup);
  popup->runAction(Sequence::create({ScaleTo::create(0, 0.01f), ScaleTo::create(0.2f, 1.1f), ScaleTo::create(0.04f, 1.0f)}));
  std::vector<float> scales;
  for (int i = 0; i < 16; ++i) {
    step();
    scales.push_back(popup->scale());
  }
  EXPECT_FLOAT_EQ(scales[0], 0.01f);  // frame 1
  EXPECT_NEAR(scales[6], 0.01f + 1.09f * 0.5f, 1e-4);  // frame 7: 6 frames = 0.1 s, half way
  EXPECT_FLOAT_EQ(scales[12], 1.1f);  // frame 13: 0.2 s
  EXPECT_NEAR(scales[13], 1.1f - 0.1f * (1.0f / 60) / 0.04f, 1e-4);  // frame 14
  EXPECT_NEAR(scales[14], 1.1f - 0.1f * (2.0f / 60) / 0.04f, 1e-4);  // frame 15
  EXPECT_FLOAT_EQ(scales[15], 1.0f);  // frame 16: 0.25 s >= 0.24 s
  EXPECT_EQ(popup->numberOfRunningActions(), 0u);

  // The layer scales about the screen centre: its centre stays put, its corner moves.
  popup->setScale(0.5f);
  Vec2 centre = popup->convertToWorldSpace({240, 160});
  EXPECT_NEAR(centre.x, 240, 1e-4);
  EXPECT_NEAR(centre.y, 160, 1e-4);
  Vec2 corner = popup->convertToWorldSpace({0, 0});
  EXPECT_NEAR(corner.x, 120, 1e-4);
  EXPECT_NEAR(corner.y, 80, 1e-4);

  popup->setScale(1.0f);
  bool removed = false;
  popup->runAction(Sequence::create({ScaleTo::create(0.04f, 1.1f), ScaleTo::create(0.15f, 0.01f), Hide::create(),
                                     CallFunc::create([&] { removed = true; })}));
  // 0.19 s = 11.4 frames of time: done on frame 13 (12 frames of time).
  step(12);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(popup->visible());
  step(1);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(popup->visible());
  EXPECT_FLOAT_EQ(popup->scale(), 0.01f);
}

TEST_F(ActionTest, ActionOnNodeNotRunningWaitsForIt) {
  auto n = Node::create();
  n->runAction(MoveBy::create(0.1f, {60, 0}));
  step(20);
  EXPECT_EQ(n->position(), Vec2(0, 0));
  scene->addChild(n);
  step(1);
  EXPECT_EQ(n->position(), Vec2(0, 0));  // first running frame counts zero
  step(6);
  EXPECT_NEAR(n->position().x, 60, 1e-3);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallbackRemovesItsOwnNodeMidSequence) {
  auto parent = Node::create();
  scene->addChild(parent);
  bool afterRan = false;
  {
    auto n = Node::create();
    parent->addChild(n, 0, 5);
    n->runAction(Sequence::create({DelayTime::create(0.05f), CallFuncN::create([](Node* me) { me->removeFromParent(); }),
                                   CallFunc::create([&] { afterRan = true; })}));
  }
  step(3);
  EXPECT_NE(parent->getChildByTag(5), nullptr);
  step(1);  // removed with cleanup: the rest of the sequence does not run, and the node is gone
  EXPECT_EQ(parent->getChildByTag(5), nullptr);
  EXPECT_FALSE(afterRan);
  EXPECT_EQ(Director::shared().actionManager().totalRunningActions(), 0u);
  step(5);
  EXPECT_FALSE(afterRan);
}

TEST_F(ActionTest, CallbackStopsItsOwnActionAndStartsAnother) {
  auto n = Node::create();
  scene->addChild(n);
  int calls = 0;
  auto seq = Sequence::create({CallFuncN::create([&](Node* me) {
                                 ++calls;
                                 me->stopActionByTag(7);
                                 me->runAction(MoveTo::create(0.05f, {30, 0}));
                               }),
                               MoveTo::create(1, {-100, 0})});
  seq->setTag(7);
  n->runAction(seq);
  EXPECT_EQ(n->getActionByTag(7), seq.get());
  step(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(n->getActionByTag(7), nullptr);
  EXPECT_EQ(n->position(), Vec2(0, 0));
  // The new move started inside the manager's run counts from that frame: 3 frames of time.
  step(3);
  EXPECT_NEAR(n->position().x, 30, 1e-3);
}

TEST_F(ActionTest, CallbackReplacesTheSceneMidStep) {
  auto n = Node::create();
  scene->addChild(n);
  auto next = Scene::create();
  n->runAction(Sequence::create({CallFunc::create([&] { Director::shared().replaceScene(next); }), DelayTime::create(1)}));
  step(1);
  EXPECT_EQ(Director::shared().runningScene(), next.get());
  EXPECT_FALSE(n->isRunning());
  EXPECT_EQ(n->numberOfRunningActions(), 0u);  // the old scene was cleaned up
}

TEST_F(ActionTest, InstantPartsRunOnceInsideOneLongFrame) {
  auto n = Node::create();
  scene->addChild(n);
  int a = 0, b = 0;
  n->runAction(Sequence::create({CallFunc::create([&] { ++a; }), DelayTime::create(0.1f), CallFunc::create([&] { ++b; }),
                                 MoveBy::create(0.1f, {10, 0})}));
  Director::shared().tick(0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  Director::shared().tick(5.0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_NEAR(n->position().x, 10, 1e-4);
}

TEST_F(ActionTest, RepeatAndRepeatForever) {
  auto n = Node::create();
  scene->addChild(n);
  int rounds = 0;
  n->runAction(Repeat::create(Sequence::create({DelayTime::create(0.05f), CallFunc::create([&] { ++rounds; })}), 3));
  step(1 + 3 * 3 + 3);
  EXPECT_EQ(rounds, 3);

  auto m = Node::create();
  scene->addChild(m);
  auto spin = RepeatForever::create(RotateBy::create(0.1f, 90));
  m->runAction(spin);
  step(1 + 6 * 4);
  EXPECT_NEAR(std::fmod(m->rotation(), 360.0f), 0, 1e-2);
  EXPECT_NEAR(m->rotation(), 360, 1e-2);
  EXPECT_EQ(m->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, SpawnAndEases) {
  auto n = Layer::create();
  scene->addChild(n);
  n->runAction(Spawn::create({MoveBy::create(0.2f, {12, 0}), EaseSineOut::create(ScaleTo::create(0.1f, 2.0f))}));
  step(4);  // 3 frames of time = 0.05 s: the scale is at sine-out of 0.5
  EXPECT_NEAR(n->scale(), 1 + std::sin(0.5 * M_PI / 2), 1e-4);
  EXPECT_NEAR(n->position().x, 3, 1e-4);
  step(9);
  EXPECT_FLOAT_EQ(n->scale(), 2);
  EXPECT_NEAR(n->position().x, 12, 1e-4);
  EXPECT_NEAR(EaseAction::apply(EaseAction::Curve::InOut, 3, 0.25f), 0.5f * std::pow(0.5f, 3), 1e-6);
  EXPECT_NEAR(EaseAction::apply(EaseAction::Curve::InOut, 3, 0.75f), 1 - 0.5f * std::pow(0.5f, 3), 1e-6);
}

TEST_F(ActionTest, FadeAndTintTouchOnlyTheTarget) {
  auto layer = ColorLayer::create({0, 0, 0, 0}, {10, 10});
  auto child = ColorLayer::create({255, 255, 255, 255}, {5, 5});
  layer->addChild(child);
  scene->addChild(layer);
  layer->runAction(Sequence::create({FadeTo::create(0.1f, 160), TintTo::create(0.1f, 196, 196, 255)}));
  step(1 + 12);
  EXPECT_EQ(layer->opacity(), 160);
  EXPECT_EQ(layer->color(), (Color3B{196, 196, 255}));
  EXPECT_EQ(child->opacity(), 255);
  EXPECT_EQ(child->color(), (Color3B{255, 255, 255}));
}

TEST_F(ActionTest, ReverseOfScaleByAndMoveBy) {
  auto n = Node::create();
  scene->addChild(n);
  auto up = ScaleBy::create(0.05f, 1.1f);
  auto upMove = MoveBy::create(0.05f, {4, 8});
  n->runAction(Sequence::create({Spawn::create({up, upMove}), Spawn::create({ActionPtr(static_cast<FiniteTimeAction*>(up->reverse().get())),
                                                                           ActionPtr(static_cast<FiniteTimeAction*>(upMove->reverse().get()))})}));
  step(1 + 6);
  EXPECT_NEAR(n->scale(), 1.0f, 1e-5);
  EXPECT_NEAR(n->position().x, 0, 1e-4);
  EXPECT_NEAR(n->position().y, 0, 1e-4);
}

TEST_F(ActionTest, PausedDirectorStopsActionsButTheTreeCanChange) {
  auto n = Node::create();
  scene->addChild(n);
  n->runAction(MoveBy::create(0.1f, {60, 0}));
  step(4);
  float x = n->position().x;
  Director::shared().pause();
  step(30);
  EXPECT_EQ(n->position().x, x);
  n->removeFromParent();
  auto m = Node::create();
  scene->addChild(m);
  Director::shared().resume();
  step(1);  // the first delta after a resume is zero
  EXPECT_EQ(m->position().x, 0);
}

namespace {
struct FrameProbe : Node {
  SpriteFrame* shown = nullptr;
  std::vector<SpriteFrame*> history;
  void setDisplayFrame(SpriteFrame* f) override {
    shown = f;
    history.push_back(f);
  }
  SpriteFrame* displayFrame() const override { return shown; }
};
}  // namespace

TEST_F(ActionTest, AnimateShowsFramesInTurnAndKeepsTheLast) {
  std::vector<fnd::RefPtr<SpriteFrame>> owned;
  std::vector<SpriteFrame*> frames;
  for (int i = 0; i < 3; ++i) {
    owned.push_back(SpriteFrame::create(nullptr, Rect(float(i) * 10, 0, 10, 10)));
    frames.push_back(owned.back().get());
  }
  auto first = SpriteFrame::create(nullptr, Rect(0, 0, 1, 1));
  auto probe = fnd::makeRef<FrameProbe>();
  probe->shown = first.get();
  scene->addChild(probe);
  // 0.1 s a frame: frame 0 at once, frame 1 after 6 frames of time, frame 2 after 12.
  auto anim = Animate::create(frames, 0.1f);
  EXPECT_FLOAT_EQ(anim->duration(), 0.3f);
  EXPECT_EQ(Animate::create(owned, 0.1f)->frameCount(), 3u);
  probe->runAction(anim);
  step(1);
  EXPECT_EQ(probe->shown, frames[0]);
  step(6);
  EXPECT_EQ(probe->shown, frames[1]);
  step(6);
  EXPECT_EQ(probe->shown, frames[2]);
  step(10);
  EXPECT_EQ(probe->shown, frames[2]);  // does not go back to its first frame
  EXPECT_EQ(probe->history.size(), 3u);

  // Through a cached animation with the restore flag: the frame from before comes back.
  auto animation = Animation::create(frames, 0.05f);
  animation->setRestoreOriginalFrame(true);
  probe->shown = first.get();
  probe->runAction(Animate::create(animation));
  step(1 + 9);
  EXPECT_EQ(probe->shown, first.get());
  // Forever with a tag, as the rabbit's walk: found while it runs, stopped by its tag.
  auto walk = RepeatForever::create(Animate::create(animation));
  walk->setTag(777);
  probe->runAction(walk);
  step(30);
  EXPECT_EQ(probe->getActionByTag(777), walk.get());
  probe->stopActionByTag(777);
  EXPECT_EQ(probe->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AnimateRestoresThePictureOfASpriteMadeFromAFileOrTexture) {
  // Pictures 8 x 6 pixels: at 1 point a pixel, and as "@2x" art at 2 pixels a point.
  auto image = [] { return Image{8, 6, std::vector<uint32_t>(48, packRGBA(200, 10, 10, 255))}; };
  auto plain = Texture::create(image(), 1, "plain.png");
  auto retina = Texture::create(image(), 2, "retina@2x.png");
  auto atlas = Texture::create(Image{16, 16, std::vector<uint32_t>(256, packRGBA(10, 10, 200, 255))}, 1, "atlas.png");
  auto other = SpriteFrame::create(atlas.get(), Rect(0, 0, 5, 5));
  auto animation = Animation::create(std::vector<SpriteFrame*>{other.get()}, 0.1f);
  animation->setRestoreOriginalFrame(true);
  struct Case {
    const char* what;
    fnd::RefPtr<Sprite> sprite;
  };
  for (const Case& c : {Case{"whole texture", Sprite::createWithTexture(plain.get())},
                        Case{"part of a texture", Sprite::createWithTexture(plain.get(), Rect(2, 1, 4, 3))},
                        Case{"@2x texture", Sprite::createWithTexture(retina.get())},
                        Case{"trimmed frame", Sprite::createWithSpriteFrame(SpriteFrame::create(
                                                  atlas.get(), Rect(4, 4, 6, 6), false, {1, -1}, {10, 10}).get())}}) {
    SCOPED_TRACE(c.what);
    Sprite& s = *c.sprite;
    scene->addChild(c.sprite);
    const Texture* texture = s.texture();
    const Rect rect = s.textureRect();
    const Size size = s.contentSize();
    Vec2 corners[4], uv[4];
    ASSERT_TRUE(s.quad(corners, uv));
    s.runAction(Animate::create(animation.get()));
    step(2);
    EXPECT_EQ(s.texture(), atlas.get());  // the animation's frame shows meanwhile
    step(10);
    EXPECT_EQ(s.numberOfRunningActions(), 0u);
    EXPECT_EQ(s.texture(), texture);
    EXPECT_EQ(s.textureRect(), rect);
    EXPECT_EQ(s.contentSize(), size);
    Vec2 corners2[4], uv2[4];
    ASSERT_TRUE(s.quad(corners2, uv2));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(corners2[i], corners[i]) << i;
      EXPECT_EQ(uv2[i], uv[i]) << i;
    }
    s.removeFromParent();
  }
}

TEST_F(ActionTest, RouletteTurnEasedInAndOutOverARepeat) {
  auto wheel = Node::create();
  scene->addChild(wheel);
  wheel->runAction(EaseInOut::create(Repeat::create(RotateBy::create(0.08f, 360), 25), 3.0f));
  float last = -1;
  bool monotonic = true;
  for (int i = 0; i < 121; ++i) {  // 2 s = 120 frames of time
    step();
    if (wheel->rotation() < last - 1e-3f) monotonic = false;
    last = wheel->rotation();
  }
  EXPECT_TRUE(monotonic);
  EXPECT_NEAR(wheel->rotation(), 9000, 1e-2);
  EXPECT_EQ(wheel->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SequencesOfOneOrNoPartAndStopInATimer) {
  auto n = Node::create();
  scene->addChild(n);
  int calls = 0;
  n->runAction(Sequence::create({CallFunc::create([&] { ++calls; })}));
  n->runAction(Sequence::create(std::vector<ActionPtr>{}));
  step(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
  // A timer that starts a move and stops everything in the same callback leaves the node still.
  n->schedule("hit", [&](float) {
    n->runAction(MoveBy::create(0.3f, {100, 0}));
    n->stopAllActions();
    n->unschedule("hit");
  }, 0);
  step(20);
  EXPECT_EQ(n->position(), Vec2(0, 0));
}

TEST_F(ActionTest, BlinkTogglesVisibility) {
  auto n = Node::create();
  scene->addChild(n);
  n->runAction(Blink::create(0.5f, 3));
  std::vector<bool> seen;
  for (int i = 0; i < 31; ++i) {
    step();
    seen.push_back(n->visible());
  }
  int changes = 0;
  for (size_t i = 1; i < seen.size(); ++i) changes += seen[i] != seen[i - 1];
  EXPECT_EQ(changes, 5);  // hidden, shown three times over
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AnActionRunsOnOneNodeAtATime) {
  auto a = Node::create();
  auto b = Node::create();
  scene->addChild(a);
  scene->addChild(b);
  auto move = MoveBy::create(0.1f, {6, 0});
  a->runAction(move);
  b->runAction(move);  // refused: it is running on a
  b->runAction(move->clone().get());
  step(1 + 6);
  EXPECT_NEAR(a->position().x, 6, 1e-4);
  EXPECT_NEAR(b->position().x, 6, 1e-4);
}

TEST_F(ActionTest, AStoppedActionCanRunAgainAtOnce) {
  auto n = Node::create();
  scene->addChild(n);
  auto bob = RepeatForever::create(MoveBy::create(0.5f, {0, 4}));
  bob->setTag(3);
  n->runAction(bob);
  step(2);
  n->stopActionByTag(3);
  n->runAction(bob);
  EXPECT_EQ(n->getActionByTag(3), bob.get());
  EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

// A bubble's bob: up 8 points in 0.7 s and back, each half eased, for ever. Every round ends where
// it began, and the same action stopped on its way down and run again starts with the rise.
TEST_F(ActionTest, ABobStoppedOnItsWayDownRisesFirstWhenRunAgain) {
  auto n = Node::create();
  scene->addChild(n);
  n->setPosition(10, 100);
  auto up = EaseSineInOut::create(MoveBy::create(0.7f, {0, 8}));
  auto down = EaseSineInOut::create(MoveBy::create(0.7f, {0, -8}));
  auto bob = RepeatForever::create(Sequence::create({up, down}));
  n->runAction(bob);
  step(1);  // counts as zero time
  for (int round = 0; round < 3; ++round) {
    step(21);  // a quarter round: half of the rise, where the curve is at its middle
    EXPECT_NEAR(n->position().y, 104, 1e-3) << "round " << round;
    step(21);
    EXPECT_NEAR(n->position().y, 108, 1e-3) << "round " << round;
    step(42);
    EXPECT_NEAR(n->position().y, 100, 1e-3) << "round " << round;
  }
  step(63);  // three quarters: half way down
  EXPECT_NEAR(n->position().y, 104, 1e-3);
  n->stopAction(bob.get());
  n->setPosition(10, 100);
  n->runAction(bob);
  step(1 + 21);
  EXPECT_NEAR(n->position().y, 104, 1e-3);
  step(21);
  EXPECT_NEAR(n->position().y, 108, 1e-3);
  EXPECT_FLOAT_EQ(n->position().x, 10);
}

// The manager asks ahead of each step for the memory of the actions after it, down through their
// composites' running parts. Many nodes stepping one shape of action side by side move exactly as
// one node alone does, frame by frame, with their callbacks in the nodes' order; a callback that
// stops the actions of nodes further on, or takes a node out, leaves them where they were.
TEST_F(ActionTest, ActionsSideBySideStepAsOneAloneWhileCallbacksStopThoseAhead) {
  using Log = std::vector<std::string>;
  struct Shape {
    const char* what;
    std::function<fnd::RefPtr<Action>(Log*, std::string)> make;
  };
  const Shape shapes[] = {
      {"a bubble's bob",
       [](Log*, std::string) {
         return RepeatForever::create(Sequence::create({EaseSineInOut::create(MoveBy::create(0.7f, {0, 8})),
                                                        EaseSineInOut::create(MoveBy::create(0.7f, {0, -8}))}));
       }},
      {"a repeat of moves and a call",
       [](Log* log, std::string name) {
         return Repeat::create(Sequence::create({MoveBy::create(0.1f, {3, 0}), CallFunc::create([=] { log->push_back(name); }),
                                                 MoveBy::create(0.15f, {0, -2})}),
                               4);
       }},
      {"a faster round with a pause",
       [](Log* log, std::string name) {
         return Speed::create(RepeatForever::create(Sequence::create({MoveBy::create(0.2f, {5, 5}), DelayTime::create(0.05f),
                                                                      CallFuncN::create([=](Node*) { log->push_back(name); }),
                                                                      EaseInOut::create(MoveBy::create(0.2f, {-5, -5}), 2)})),
                              1.5f);
       }},
      {"a sequence with parts together",
       [](Log* log, std::string name) {
         return Sequence::create({EaseSineOut::create(MoveTo::create(0.3f, {40, 60})),
                                  Spawn::create({MoveBy::create(0.2f, {-10, 0}), RotateBy::create(0.3f, 90)}),
                                  CallFunc::create([=] { log->push_back(name); }), JumpBy::create(0.4f, {12, 0}, 9, 2)});
       }},
  };
  constexpr int kNodes = 12, kFrames = 90, kStopAt = 40;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    // One node alone.
    Log aloneLog;
    std::vector<std::pair<Vec2, float>> alone;
    {
      auto n = Node::create();
      scene->addChild(n);
      n->setPosition(10, 20);
      n->runAction(shape.make(&aloneLog, "n").get());
      for (int f = 0; f < kFrames; ++f) {
        step();
        alone.emplace_back(n->position(), n->rotation());
      }
      n->removeFromParent();
    }
    // Many side by side, after a node whose action (stepped first) takes out node 8 and stops the
    // actions of nodes 3 and 5 at frame kStopAt, before they step that frame.
    Log log;
    auto stopper = Node::create();
    scene->addChild(stopper);
    std::vector<fnd::RefPtr<Node>> nodes;
    int frame = 0, stoppedAt = 0;
    stopper->runAction(Sequence::create({DelayTime::create(float(kStopAt - 1) / 60), CallFunc::create([&] {
                                           stoppedAt = frame;
                                           nodes[3]->stopAllActions();
                                           nodes[5]->stopAllActions();
                                           nodes[8]->removeFromParent();
                                         })}));
    for (int i = 0; i < kNodes; ++i) {
      nodes.push_back(Node::create());
      scene->addChild(nodes.back());
      nodes.back()->setPosition(10, 20);
    }
    for (int i = 0; i < kNodes; ++i) nodes[size_t(i)]->runAction(shape.make(&log, "n" + std::to_string(i)).get());
    for (frame = 1; frame <= kFrames; ++frame) {
      step();
      for (int i = 0; i < kNodes; ++i) {
        const bool stopped = (i == 3 || i == 5 || i == 8) && stoppedAt > 0;
        const auto now = std::make_pair(nodes[size_t(i)]->position(), nodes[size_t(i)]->rotation());
        const auto want = alone[size_t(stopped ? stoppedAt - 2 : frame - 1)];
        ASSERT_EQ(now.first, want.first) << "node " << i << " frame " << frame;
        ASSERT_EQ(now.second, want.second) << "node " << i << " frame " << frame;
      }
    }
    EXPECT_EQ(stoppedAt, kStopAt);
    // Every node called back as often as the one alone, in the nodes' order each time.
    const size_t rounds = aloneLog.size();
    std::map<std::string, size_t> calls;
    for (auto& name : log) ++calls[name];
    for (int i = 0; i < kNodes; ++i) {
      const std::string name = "n" + std::to_string(i);
      if (i == 3 || i == 5 || i == 8)
        EXPECT_LE(calls[name], rounds) << name;
      else
        EXPECT_EQ(calls[name], rounds) << name;
    }
    Log unaffected;
    for (auto& name : log)
      if (name != "n3" && name != "n5" && name != "n8") unaffected.push_back(name);
    for (size_t k = 1; k < unaffected.size(); ++k)
      if (std::stoi(unaffected[k].substr(1)) <= std::stoi(unaffected[k - 1].substr(1))) {
        // A new round begins: it begins with the first node.
        EXPECT_EQ(unaffected[k], "n0") << "call " << k;
      }
    for (auto& n : nodes) n->removeFromParent();
    stopper->removeFromParent();
  }
}
