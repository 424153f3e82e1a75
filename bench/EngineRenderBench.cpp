// A farm-sized scene drawn by the software renderer at 960 x 640 (480 x 320 points at scale 2):
// an 80 x 80 isometric map of 80 x 40-point ground cells (6,400 sprites of one diamond texture),
// 1,500 object sprites of a 16-frame atlas placed on map cells (200 of them tinted), 40 of them
// running actions. The map is shown at several zooms: 1 (the farm's normal view), 0.5, 0.25 and
// the whole map on screen. Reported per frame: render only, the logic step only, and both.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

using namespace eng;

namespace {

constexpr int kMapSide = 80;
constexpr float kTileW = 80, kTileH = 40;

fnd::RefPtr<Texture> diamondTexture() {
  int w = 160, h = 80;  // @2x art of an 80 x 40-point cell
  Image img{w, h, std::vector<uint32_t>(size_t(w) * h, 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float dx = std::fabs(x + 0.5f - w / 2.0f) / (w / 2.0f), dy = std::fabs(y + 0.5f - h / 2.0f) / (h / 2.0f);
      if (dx + dy <= 1) img.pixels[size_t(y) * w + x] = packRGBA(uint8_t(90 + (x * 7) % 40), uint8_t(150 + (y * 3) % 50), 70, 255);
    }
  return Texture::create(std::move(img), 2);
}

fnd::RefPtr<Texture> objectAtlas() {
  int side = 256;  // 4 x 4 frames of 64 x 64 pixels (32 x 32 points), round with soft edges
  Image img{side, side, std::vector<uint32_t>(size_t(side) * side, 0)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int fx = x % 64, fy = y % 64, f = (y / 64) * 4 + x / 64;
      float d = std::hypot(fx + 0.5f - 32, fy + 0.5f - 32) / 30;
      if (d < 1) {
        uint8_t a = d < 0.85f ? 255 : uint8_t((1 - d) / 0.15f * 255);
        img.pixels[size_t(y) * side + x] = packRGBA(uint8_t(40 + f * 13), uint8_t(200 - f * 9), uint8_t(60 + f * 11), a);
      }
    }
  return Texture::create(std::move(img), 2);
}

// The screen position of a map cell at zoom 1, the map's top corner at the origin.
Vec2 cellCentre(int col, int row) { return {(col - row) * kTileW / 2, -(col + row) * kTileH / 2 - kTileH / 2}; }

struct FarmScene {
  fnd::RefPtr<Scene> scene;
  Node* map = nullptr;
};

FarmScene buildFarm() {
  Director& d = Director::shared();
  d.reset();
  DeviceProfile p;
  DeviceProfile::byName("phone-retina", p);
  d.configure(p);
  d.enableRetina(true);

  FarmScene farm;
  farm.scene = Scene::create();
  auto map = Node::create();
  farm.map = map.get();
  farm.scene->addChild(map);

  auto ground = diamondTexture();
  auto groundLayer = SpriteBatch::createWithTexture(ground);
  map->addChild(groundLayer, 0);
  for (int row = 0; row < kMapSide; ++row)
    for (int col = 0; col < kMapSide; ++col) {
      auto cell = Sprite::createWithTexture(ground);
      cell->setPosition(cellCentre(col, row));
      groundLayer->addChild(cell);
    }

  auto atlas = objectAtlas();
  std::vector<fnd::RefPtr<SpriteFrame>> frames;
  for (int f = 0; f < 16; ++f) frames.push_back(SpriteFrame::create(atlas, Rect(float(f % 4) * 64, float(f / 4) * 64, 64, 64)));
  uint32_t seed = 12345;
  auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xffff; };
  for (int i = 0; i < 1500; ++i) {
    int col = int(next() % kMapSide), row = int(next() % kMapSide);
    auto s = Sprite::createWithSpriteFrame(frames[size_t(i % 16)]);
    s->setAnchorPoint({0.5f, 0});
    s->setPosition(cellCentre(col, row));
    if (i < 200) s->setColor({117, 226, 225});
    if (i % 37 == 0) s->setFlipX(true);
    map->addChild(s, 1 + col + row);
    if (i < 40) {
      if (i % 2 == 0) {
        s->runAction(RepeatForever::create(Sequence::create({MoveBy::create(1.0f, {40, 20}), MoveBy::create(1.0f, {-40, -20})})));
      } else {
        s->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
      }
    }
  }
  d.runWithScene(farm.scene);
  d.tick(0, nullptr);  // the scene enters
  return farm;
}

// Centres the map on the screen at the given zoom; zoom 0 shows the whole map.
void frameMap(FarmScene& farm, float zoom) {
  Size win = Director::shared().winSize();
  float mapW = kMapSide * kTileW, mapH = kMapSide * kTileH;
  if (zoom <= 0) zoom = std::min(win.width / mapW, win.height / mapH);
  farm.map->setScale(zoom);
  // The map's centre (x 0, y -mapH / 2 at zoom 1) goes to the screen centre.
  farm.map->setPosition({win.width / 2, win.height / 2 + mapH / 2 * zoom});
}

float zoomOf(int64_t arg) { return float(arg) / 100.0f; }

void BM_Render(benchmark::State& state) {
  FarmScene farm = buildFarm();
  frameMap(farm, zoomOf(state.range(0)));
  Director& d = Director::shared();
  SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  for (auto _ : state) {
    r.beginFrame({0, 0, 0, 255});
    d.drawScene(r);
    r.endFrame();
    benchmark::DoNotOptimize(r.frameBuffer());
  }
  state.counters["quads"] = double(r.stats().quads);
  state.counters["drawn"] = double(r.stats().quads - r.stats().culled);
  d.reset();
}

void BM_Logic(benchmark::State& state) {
  FarmScene farm = buildFarm();
  frameMap(farm, 1);
  Director& d = Director::shared();
  for (auto _ : state) d.tick(1.0 / 60, nullptr);
  d.reset();
}

void BM_Frame(benchmark::State& state) {
  FarmScene farm = buildFarm();
  frameMap(farm, zoomOf(state.range(0)));
  Director& d = Director::shared();
  SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  for (auto _ : state) {
    r.beginFrame({0, 0, 0, 255});
    d.tick(1.0 / 60, &r);
    r.endFrame();
  }
  d.reset();
}

// The story window's typing: the label gets one more character each frame and renders anew.
void BM_LabelTyping(benchmark::State& state) {
  Director::shared().reset();
  DeviceProfile p;
  DeviceProfile::byName("phone-retina", p);
  Director::shared().configure(p);
  Director::shared().enableRetina(true);
  const std::string line = "Welcome to the farm! きょうも畑でいっしょにがんばりましょう。";
  auto label = TextLabel::create("", {216, 80}, HAlign::Left, VAlign::Top, "Cochin", 14);
  size_t n = 0;
  for (auto _ : state) {
    n = n % line.size() + 1;
    while (n < line.size() && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) ++n;  // whole characters
    label->setString(line.substr(0, n) + (n % 2 ? "" : " "));
    benchmark::DoNotOptimize(label->texture());
  }
  Director::shared().reset();
}

}  // namespace

BENCHMARK(BM_LabelTyping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)->Arg(100)->Arg(50)->Arg(25)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Logic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Arg(100)->Arg(25)->Arg(0)->Unit(benchmark::kMillisecond);
