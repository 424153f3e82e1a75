// Scene-graph rules: drawing order, tags, geometry, lifecycle.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Director.h"
#include "engine/Node.h"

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

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Director::shared().reset();
    DeviceProfile p;
    DeviceProfile::byName("phone", p);
    Director::shared().configure(p);
  }
  void TearDown() override { Director::shared().reset(); }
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
