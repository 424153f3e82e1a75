// One frame of engine logic (no drawing) on a scene shaped like the farm: a map node with 1,500
// children (tiles and their sprites, 6,400 nodes in all), 40 running actions (bobbing bubbles,
// a walking rabbit, pulses) and the farm's timers (depth re-sort every 0.1 s, polls).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Node.h"

using namespace eng;

namespace {

struct Farm {
  fnd::RefPtr<Scene> scene;
  fnd::RefPtr<Node> map;
  size_t nodes = 0;

  Farm() {
    Director& d = Director::shared();
    d.reset();
    scene = Scene::create();
    map = Node::create();
    scene->addChild(map, 0, 1);
    nodes = 2;
    // 1,500 direct children of the map; together with their own children 6,400 nodes.
    const int kChildren = 1500, kTotal = 6400;
    int extra = kTotal - 2 - kChildren;
    for (int i = 0; i < kChildren; ++i) {
      auto tile = Node::create();
      tile->setContentSize({80, 40});
      tile->setPosition({float(i % 80) * 40, float(i / 80) * 20});
      int per = extra / (kChildren - i);
      extra -= per;
      for (int k = 0; k < per; ++k) {
        auto part = Node::create();
        part->setPosition({float(k), 64});
        tile->addChild(part, k);
        ++nodes;
      }
      map->addChild(tile, i % 480 + 480, i);
      ++nodes;
    }
    d.runWithScene(scene);
    d.tick(1.0 / 60);
    // 40 running actions.
    for (int i = 0; i < 40; ++i) {
      Node* n = map->children()[size_t(i * 37)].get();
      if (i % 4 == 0)
        n->runAction(RepeatForever::create(Sequence::create({MoveBy::create(0.5f, {0, 8}), MoveBy::create(0.5f, {0, -8})})));
      else if (i % 4 == 1)
        n->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.5f, 1.2f), ScaleTo::create(0.5f, 0.8f)})));
      else if (i % 4 == 2)
        n->runAction(RepeatForever::create(EaseSineInOut::create(RotateBy::create(0.5f, 3))));
      else
        n->runAction(RepeatForever::create(Sequence::create({MoveBy::create(0.5f, {40, 20}), DelayTime::create(0.1f),
                                                            MoveBy::create(0.5f, {-40, -20}), CallFunc::create([] {})})));
    }
    // The rabbit's depth every 0.1 s and two polls.
    Node* rabbit = map->children()[700].get();
    map->schedule("calcDepth", [this, rabbit](float) { map->reorderChild(rabbit, rabbit->zOrder() == 900 ? 901 : 900); }, 0.1f);
    map->schedule("checkEvent", [](float) {}, 0.125f);
    map->schedule("deaccelerate", [](float) {}, 0);
  }
  ~Farm() { Director::shared().reset(); }
};

void BM_FrameLogic(benchmark::State& state) {
  Farm farm;
  Director& d = Director::shared();
  for (auto _ : state) d.tick(1.0 / 60);
  state.counters["nodes"] = double(farm.nodes);
  state.counters["actions"] = double(d.actionManager().totalRunningActions());
}
BENCHMARK(BM_FrameLogic)->Unit(benchmark::kMicrosecond);

// The same frame plus the cost of a full tree walk of transforms (what a draw pass computes).
void BM_FrameLogicAndTransforms(benchmark::State& state) {
  Farm farm;
  Director& d = Director::shared();
  for (auto _ : state) {
    d.tick(1.0 / 60);
    float sum = 0;
    for (auto& c : farm.map->children()) sum += c->nodeToParentTransform().tx;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FrameLogicAndTransforms)->Unit(benchmark::kMicrosecond);

// The frame that replaces the farm scene: the old tree (6,400 nodes, 40 actions, timers) leaves,
// is cleaned up and released, the new scene enters.
void BM_ReplaceFarmScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto farm = std::make_unique<Farm>();
    auto next = Scene::create();
    Director::shared().replaceScene(next);
    farm->scene.reset();
    farm->map.reset();
    state.ResumeTiming();
    Director::shared().tick(1.0 / 60);
    state.PauseTiming();
    farm.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReplaceFarmScene)->Unit(benchmark::kMicrosecond);

}  // namespace
