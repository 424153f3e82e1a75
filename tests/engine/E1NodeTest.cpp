// Scene-graph rules: drawing order, tags, geometry, lifecycle.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "HeadlessScene.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/RenderContext.h"

using namespace eng;

namespace {

struct Recorder : Node {
  std::vector<std::string>* log;
  std::string name;
  Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void onEnter() override {
    Node::onEnter();
    log->push_back(name + ".enter");
  }
  void onExit() override {
    Node::onExit();
    log->push_back(name + ".exit");
  }
};

using NodeTest = testsupport::PhoneDirectorTest;

// A backend that draws nothing, for walks that only compute transforms.
struct NoDrawing : RenderContext {
  void drawTexturedQuad(const Texture&, const Vec2[4], const Vec2[4], Color4B) override {}
  void fillQuad(const Vec2[4], const Color4B[4]) override {}
  void pushClip(const Rect&) override {}
  void popClip() override {}
};

std::vector<int> tags(const Node& n) {
  std::vector<int> out;
  for (auto& c : n.children()) out.push_back(c->tag());
  return out;
}

}  // namespace

TEST_F(NodeTest, ChildrenDrawInZOrderThenArrival) {
  auto root = Node::create();
  root->addChild(Node::create(), 5, 1);
  root->addChild(Node::create(), -1, 2);
  root->addChild(Node::create(), 5, 3);
  root->addChild(Node::create(), 0, 4);
  EXPECT_EQ(tags(*root), (std::vector<int>{2, 4, 1, 3}));
  // Reordering renews the arrival order, even to the same z.
  root->reorderChild(root->getChildByTag(1), 5);
  EXPECT_EQ(tags(*root), (std::vector<int>{2, 4, 3, 1}));
  root->reorderChild(root->getChildByTag(3), -5);
  EXPECT_EQ(tags(*root), (std::vector<int>{3, 2, 4, 1}));
}

TEST_F(NodeTest, GetChildByTagReturnsFirstInDrawingOrder) {
  auto root = Node::create();
  auto late = Node::create();
  auto early = Node::create();
  root->addChild(late, 10, 7);
  root->addChild(early, 1, 7);
  EXPECT_EQ(root->getChildByTag(7), early.get());
  root->removeChildByTag(7);
  EXPECT_EQ(root->getChildByTag(7), late.get());
  EXPECT_EQ(root->getChildByTag(99), nullptr);
}

TEST_F(NodeTest, EnterAndExitRunSynchronouslyAndReachTheSubtree) {
  std::vector<std::string> log;
  auto scene = Scene::create();
  Director::shared().runWithScene(scene);
  Director::shared().tick(1.0 / 60);
  auto popup = fnd::makeRef<Recorder>(&log, "popup");
  popup->addChild(fnd::makeRef<Recorder>(&log, "panel"));
  scene->addChild(popup);
  EXPECT_EQ(log, (std::vector<std::string>{"panel.enter", "popup.enter"}));
  log.clear();
  popup->removeFromParent();
  EXPECT_EQ(log, (std::vector<std::string>{"panel.exit", "popup.exit"}));
  EXPECT_FALSE(popup->isRunning());
  EXPECT_EQ(popup->parent(), nullptr);
}

TEST_F(NodeTest, NodeOutlivesItsRemovalFromItsOwnExitHandler) {
  // A layer whose exit handler removes a sibling and itself stays valid to the end of the call.
  std::vector<std::string> log;
  struct Closer : Node {
    std::vector<std::string>* log;
    Node* sibling = nullptr;
    bool* destroyed;
    Closer(std::vector<std::string>* l, bool* d) : log(l), destroyed(d) {}
    ~Closer() override { *destroyed = true; }
    void onExit() override {
      Node::onExit();
      if (sibling) sibling->removeFromParent();
      log->push_back("closer.exit");
    }
  };
  auto scene = Scene::create();
  Director::shared().runWithScene(scene);
  Director::shared().tick(1.0 / 60);
  bool destroyed = false;
  auto sibling = Node::create();
  {
    auto closer = fnd::makeRef<Closer>(&log, &destroyed);
    closer->sibling = sibling.get();
    scene->addChild(closer, 0, 17);
    scene->addChild(sibling, 1, 18);
  }
  scene->removeChildByTag(17);
  EXPECT_FALSE(destroyed);  // kept to the end of the frame
  Director::shared().tick(1.0 / 60);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(log, (std::vector<std::string>{"closer.exit"}));
  EXPECT_EQ(scene->childrenCount(), 0u);
  EXPECT_EQ(sibling->parent(), nullptr);
}

TEST_F(NodeTest, GeometryWithAnchorScaleAndRotation) {
  auto parent = Node::create();
  parent->setPosition({100, 50});
  auto n = Node::create();
  n->setContentSize({40, 20});
  n->setAnchorPoint({0.5f, 0.5f});
  n->setPosition({10, 10});
  parent->addChild(n);
  EXPECT_EQ(n->boundingBox(), Rect(-10, 0, 40, 20));
  Vec2 w = n->convertToWorldSpace({20, 10});  // the anchor sits at the position
  EXPECT_NEAR(w.x, 110, 1e-4);
  EXPECT_NEAR(w.y, 60, 1e-4);
  n->setRotation(90);  // clockwise: the local +x axis points down
  Vec2 r = n->convertToWorldSpace({30, 10});
  EXPECT_NEAR(r.x, 110, 1e-4);
  EXPECT_NEAR(r.y, 50, 1e-4);
  Vec2 back = n->convertToNodeSpace(r);
  EXPECT_NEAR(back.x, 30, 1e-4);
  EXPECT_NEAR(back.y, 10, 1e-4);
  n->setRotation(0);
  n->setScaleX(-1);  // mirrored about the anchor
  Vec2 m = n->convertToWorldSpace({0, 10});
  EXPECT_NEAR(m.x, 130, 1e-4);
  // A layer ignores its anchor for position.
  auto layer = Layer::create();
  layer->setPosition({5, 7});
  EXPECT_EQ(layer->convertToWorldSpace({0, 0}), Vec2(5, 7));
  EXPECT_EQ(layer->anchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(layer->contentSize(), Size(480, 320));
}

// The transform to the parent is kept between changes: every property it is made of must make it
// anew, to the same value a node given that property from the start has.
TEST_F(NodeTest, TransformToTheParentFollowsEveryPropertyChange) {
  struct Case {
    const char* what;
    std::function<void(Node&)> change;
  };
  const Case cases[] = {
      {"position", [](Node& n) { n.setPosition({7.25f, -3.5f}); }},
      {"anchor", [](Node& n) { n.setAnchorPoint({0.25f, 1}); }},
      {"size", [](Node& n) { n.setContentSize({13, 9}); }},
      {"scale", [](Node& n) { n.setScale(1.5f); }},
      {"scale x", [](Node& n) { n.setScaleX(-1); }},
      {"scale y", [](Node& n) { n.setScaleY(0.75f); }},
      {"rotation", [](Node& n) { n.setRotation(33); }},
      {"anchor not for position", [](Node& n) { n.setAnchorAffectsPosition(false); }},
  };
  auto start = [](Node& n) {
    n.setContentSize({40, 20});
    n.setAnchorPoint({0.5f, 0.5f});
    n.setPosition({10, 10});
    n.setRotation(10);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto kept = Node::create();
    start(*kept);
    const Affine before = kept->nodeToParentTransform();
    c.change(*kept);
    auto fresh = Node::create();
    start(*fresh);
    c.change(*fresh);
    EXPECT_FALSE(kept->nodeToParentTransform() == before);
    EXPECT_TRUE(kept->nodeToParentTransform() == fresh->nodeToParentTransform());
    // The draw walk uses the same transform.
    auto scene = Node::create();
    scene->addChild(kept);
    NoDrawing ctx;
    scene->visit(ctx, Affine::identity());
    EXPECT_TRUE(kept->worldTransform() == fresh->nodeToParentTransform());
  }
}

TEST_F(NodeTest, PositionObserverSeesEveryChange) {
  auto n = Node::create();
  std::vector<std::pair<Vec2, Vec2>> seen;
  int token = n->observePosition([&](Vec2 o, Vec2 p) { seen.emplace_back(o, p); });
  n->setPosition({1, 2});
  n->setPosition({1, 2});  // no change, no call
  n->setPosition({3, 4});
  n->removePositionObserver(token);
  n->setPosition({5, 6});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, Vec2(0, 0));
  EXPECT_EQ(seen[1].second, Vec2(3, 4));
}

TEST_F(NodeTest, UserDataAndObject) {
  auto n = Node::create();
  n->setUserData(std::string("row 4"));
  EXPECT_EQ(std::any_cast<std::string>(n->userData()), "row 4");
  auto obj = Node::create();
  n->setUserObject(obj);
  EXPECT_EQ(n->userObject(), obj.get());
  EXPECT_EQ(obj->refCount(), 2);
}

TEST_F(NodeTest, AddChildRejectsCyclesAndSecondParents) {
  auto a = Node::create();
  auto b = Node::create();
  a->addChild(b);
  b->addChild(a);  // a cycle: refused
  EXPECT_EQ(a->parent(), nullptr);
  auto c = Node::create();
  c->addChild(b);  // b has a parent already: refused
  EXPECT_EQ(b->parent(), a.get());
  a->addChild(a);
  EXPECT_EQ(a->childrenCount(), 1u);
}

TEST_F(NodeTest, JsonDumpOfTheTree) {
  auto root = Layer::create();
  root->setTag(3);
  auto child = Node::create();
  child->setPosition({12, 34});
  child->setScaleX(-1);
  child->setVisible(false);
  root->addChild(child, -2, 9);
  auto j = root->dumpJson();
  EXPECT_EQ(j["kind"], "Layer");
  EXPECT_EQ(j["tag"], 3);
  ASSERT_EQ(j["children"].size(), 1u);
  const auto& c = j["children"][0];
  EXPECT_EQ(c["kind"], "Node");
  EXPECT_EQ(c["tag"], 9);
  EXPECT_EQ(c["z"], -2);
  EXPECT_EQ(c["position"], nlohmann::json::array({12, 34}));
  EXPECT_EQ(c["scale"], nlohmann::json::array({-1, 1}));
  EXPECT_EQ(c["visible"], false);
  EXPECT_FALSE(c.contains("opacity"));  // plain nodes have no colour of their own
  EXPECT_EQ(nlohmann::json::parse(root->dumpJsonText()), j);
}

TEST_F(NodeTest, TheDumpGivesEachNodeItsBoxOnTheScreen) {
  auto root = Layer::create();  // a layer is placed by its corner, whatever its anchor
  root->setPosition({100, 50});
  auto box = Node::create();
  box->setContentSize({40, 20});
  box->setAnchorPoint({0.5f, 0.5f});
  box->setPosition({10, 10});
  box->setScale(2);
  root->addChild(box);
  auto inner = Node::create();  // a corner of its parent, turned a quarter
  inner->setContentSize({10, 4});
  inner->setRotation(90);
  box->addChild(inner);
  auto j = root->dumpJson();
  EXPECT_EQ(j["box"], nlohmann::json::array({100, 50, 480, 320}));
  // 80 x 40 about (110, 60).
  const auto& b = j["children"][0];
  EXPECT_EQ(b["box"], nlohmann::json::array({70, 40, 80, 40}));
  // Turned clockwise about the parent's lower left corner (70, 40): 8 wide, 20 high, below it.
  EXPECT_EQ(b["children"][0]["box"], nlohmann::json::array({70, 20, 8, 20}));
  // A subtree dumped on its own still gives screen boxes.
  EXPECT_EQ(box->dumpJson()["box"], b["box"]);
}

// A node with hundreds of children (the farm map) keeps the same rules: drawing order through
// removals and re-adds, the first child of a tag, a tag changed after adding, the count.
TEST_F(NodeTest, ManyChildrenKeepOrderAndTagsThroughReplacements) {
  auto root = Node::create();
  std::vector<fnd::RefPtr<Node>> kids;
  for (int i = 0; i < 300; ++i) {
    kids.push_back(Node::create());
    root->addChild(kids.back(), i % 50, 1000 + i);
  }
  // Replace every third child by a new one at the same z and tag, as the farm redraws a tile.
  for (int i = 0; i < 300; i += 3) {
    Node* old = root->getChildByTag(1000 + i);
    ASSERT_EQ(old, kids[size_t(i)].get());
    const int z = old->zOrder();
    old->removeFromParent();
    EXPECT_EQ(root->childrenCount(), 299u);
    EXPECT_EQ(root->getChildByTag(1000 + i), nullptr);
    kids[size_t(i)] = Node::create();
    root->addChild(kids[size_t(i)], z, 1000 + i);
  }
  ASSERT_EQ(root->childrenCount(), 300u);
  const auto& order = root->children();
  for (size_t k = 1; k < order.size(); ++k) {
    const bool before = order[k - 1]->zOrder() < order[k]->zOrder() ||
                        (order[k - 1]->zOrder() == order[k]->zOrder() &&
                         order[k - 1]->orderOfArrival() < order[k]->orderOfArrival());
    EXPECT_TRUE(before) << k;
  }
  // Two children with one tag: the first in drawing order; a tag changed after adding is found.
  auto front = Node::create();
  root->addChild(front, -1, 1001);
  EXPECT_EQ(root->getChildByTag(1001), front.get());
  front->setTag(5);
  EXPECT_EQ(root->getChildByTag(1001), kids[1].get());
  EXPECT_EQ(root->getChildByTag(5), front.get());
  root->reorderChild(kids[2].get(), -2);
  EXPECT_EQ(root->children().front().get(), kids[2].get());
  root->removeAllChildren();
  EXPECT_EQ(root->childrenCount(), 0u);
  EXPECT_EQ(root->getChildByTag(5), nullptr);
  EXPECT_EQ(kids[0]->parent(), nullptr);
}

// The walk asks ahead for the memory of the siblings after the one it draws and of their first
// children. What a node's drawing does to the tree ahead of the walk (taking out a sibling or a
// child the walk asked for, or every later sibling) shows at once, and a child list with an empty
// slot left by a removal (lists of many children leave one until they are next used) draws whole.
TEST_F(NodeTest, TheWalkDrawsWhatTheTreeHoldsWhenDrawingChangesItAhead) {
  struct Drawn : Node {
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void()> onDraw;
    void draw(RenderContext&) override {
      log->push_back(name);
      if (onDraw) onDraw();
    }
  };
  struct Case {
    const char* what;
    std::string drawer;  // whose drawing changes the tree
    std::function<void(std::map<std::string, fnd::RefPtr<Drawn>>&)> change;
    std::string expected;
  };
  using Nodes = std::map<std::string, fnd::RefPtr<Drawn>>;
  const std::string all = "s0 s0.c0 s0.c1 s1 s1.c0 s1.c1 s2 s2.c0 s2.c1 s3 s3.c0 s3.c1 s4 s4.c0 s4.c1 s5 s5.c0 s5.c1";
  const Case cases[] = {
      {"nothing changes", "", nullptr, all},
      {"the sibling two ahead leaves", "s0", [](Nodes& n) { n["s2"]->removeFromParent(); },
       "s0 s0.c0 s0.c1 s1 s1.c0 s1.c1 s3 s3.c0 s3.c1 s4 s4.c0 s4.c1 s5 s5.c0 s5.c1"},
      {"the next sibling's first child leaves", "s0.c1", [](Nodes& n) { n["s1.c0"]->removeFromParent(); },
       "s0 s0.c0 s0.c1 s1 s1.c1 s2 s2.c0 s2.c1 s3 s3.c0 s3.c1 s4 s4.c0 s4.c1 s5 s5.c0 s5.c1"},
      {"the sibling four ahead and its children leave", "s1",
       [](Nodes& n) { n["s5"]->removeAllChildren(); n["s5"]->removeFromParent(); },
       "s0 s0.c0 s0.c1 s1 s1.c0 s1.c1 s2 s2.c0 s2.c1 s3 s3.c0 s3.c1 s4 s4.c0 s4.c1"},
      {"every later sibling leaves", "s0.c0",
       [](Nodes& n) { for (const char* s : {"s1", "s2", "s3", "s4", "s5"}) n[s]->removeFromParent(); },
       "s0 s0.c0 s0.c1"},
      {"a later sibling gains a first child", "s1",
       [](Nodes& n) {
         auto extra = fnd::RefPtr<Drawn>(new Drawn());
         extra->log = n["s0"]->log;
         extra->name = "s3.new";
         n["s3"]->addChild(extra, -1);
       },
       "s0 s0.c0 s0.c1 s1 s1.c0 s1.c1 s2 s2.c0 s2.c1 s3.new s3 s3.c0 s3.c1 s4 s4.c0 s4.c1 s5 s5.c0 s5.c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    auto root = Node::create();
    Nodes nodes;
    auto make = [&](const std::string& name) {
      auto d = fnd::RefPtr<Drawn>(new Drawn());
      d->log = &log;
      d->name = name;
      nodes[name] = d;
      return d;
    };
    for (int s = 0; s < 6; ++s) {
      auto sibling = make("s" + std::to_string(s));
      for (int k = 0; k < 2; ++k) sibling->addChild(make(sibling->name + ".c" + std::to_string(k)));
      root->addChild(sibling);
    }
    if (c.change) nodes[c.drawer]->onDraw = [&] { c.change(nodes); };
    NoDrawing ctx;
    root->visit(ctx, Affine::identity());
    std::string drawn;
    for (auto& name : log) drawn += (drawn.empty() ? "" : " ") + name;
    EXPECT_EQ(drawn, c.expected);
  }

  // Lists of many children with empty slots: one left by a removal before the walk, just ahead of
  // it, and others made by the drawing of a node before them, in the list walked and in a later one.
  std::vector<std::string> log;
  auto root = Node::create();
  auto drawn = [&](const std::string& name) {
    auto d = fnd::RefPtr<Drawn>(new Drawn());
    d->log = &log;
    d->name = name;
    return d;
  };
  auto crowd = [&](const std::string& name) {
    auto d = drawn(name);
    for (int k = 0; k < 40; ++k) d->addChild(drawn(name + "." + std::to_string(k)));
    root->addChild(d);
    return d;
  };
  auto first = crowd("a"), second = crowd("b"), third = crowd("c");
  std::vector<fnd::RefPtr<Drawn>> leaves;
  for (int k = 0; k < 37; ++k) {
    leaves.push_back(drawn("l" + std::to_string(k)));
    root->addChild(leaves.back());
  }
  second->removeChild(second->children()[0].get());
  first->onDraw = [&] {
    third->children()[0]->removeFromParent();
    leaves[1]->removeFromParent();
  };
  NoDrawing ctx;
  root->visit(ctx, Affine::identity());
  std::vector<std::string> expected;
  for (const char* name : {"a", "b", "c"}) {
    expected.push_back(name);
    for (int k = std::string(name) == "a" ? 0 : 1; k < 40; ++k) expected.push_back(std::string(name) + "." + std::to_string(k));
  }
  for (int k = 0; k < 37; ++k)
    if (k != 1) expected.push_back("l" + std::to_string(k));
  EXPECT_EQ(log, expected);
}
