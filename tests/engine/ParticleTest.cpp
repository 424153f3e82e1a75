// Particle emitters from emitter files, stepped by the scheduler with a seeded random service;
// and the offscreen drawing target.
#include <gtest/gtest.h>

#include "E1Fixture.h"
#include "TestSupport.h"
#include "crypto/Random.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/Particle.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "foundation/Plist.h"

using namespace eng;

namespace {

fnd::Dict windEmitter() {
  return fnd::Dict{{"maxParticles", 20},
                   {"duration", -1.0},
                   {"emitterType", 0},
                   {"particleLifespan", 1.0},
                   {"particleLifespanVariance", 0.25},
                   {"angle", 0.0},
                   {"angleVariance", 10.0},
                   {"speed", 100.0},
                   {"speedVariance", 20.0},
                   {"gravityx", 0.0},
                   {"gravityy", -10.0},
                   {"sourcePositionx", 0.0},
                   {"sourcePositiony", 0.0},
                   {"sourcePositionVariancex", 0.0},
                   {"sourcePositionVariancey", 40.0},
                   {"startParticleSize", 6.0},
                   {"finishParticleSize", 2.0},
                   {"startColorRed", 1.0},
                   {"startColorGreen", 1.0},
                   {"startColorBlue", 1.0},
                   {"startColorAlpha", 1.0},
                   {"finishColorAlpha", 0.0},
                   {"textureFileName", "none.png"}};
}

class ParticleTest : public e1test::EngineFixture {
 protected:
  std::string writeEmitter(const fnd::Dict& d, const std::string& name = "wind1.plist") {
    auto bytes = fnd::plist::writeXML(fnd::Value(d));
    testsupport::writeFile(dir / name, std::string(bytes.begin(), bytes.end()));
    return (dir / name).string();
  }
  // Positions of the particles after `frames` frames from a fresh seed.
  std::vector<Vec2> run(const std::string& file, int frames, size_t* count = nullptr) {
    cry::Random::shared().seed(1216);
    auto e = ParticleEmitter::create(file);
    EXPECT_TRUE(e);
    if (!e) return {};
    e->setPosition(-10, 0);
    scene->addChild(e, -200, 1216);
    size_t most = 0;
    for (int i = 0; i < frames; ++i) {
      step();
      most = std::max(most, e->particleCount());
    }
    if (count) *count = most;
    std::vector<Vec2> out;
    for (size_t i = 0; i < e->particleCount(); ++i) out.push_back(e->particleWorldPosition(i));
    e->removeFromParent();
    return out;
  }

  testsupport::ScratchDir dir;
};

}  // namespace

TEST_F(ParticleTest, AFixedSeedEmitsTheSameBoundedParticles) {
  std::string file = writeEmitter(windEmitter());
  size_t most = 0;
  auto first = run(file, 30, &most);
  // 20 a second for half a second (the first frame counts as no time).
  EXPECT_GE(first.size(), 8u);
  EXPECT_LE(first.size(), 10u);
  auto again = run(file, 30);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i], first[i]) << i;
  // Over three seconds the count never passes the maximum.
  run(file, 180, &most);
  EXPECT_LE(most, 20u);
  EXPECT_GE(most, 15u);
  // Another seed scatters them differently.
  cry::Random::shared().seed(7);
  auto e = ParticleEmitter::create(file);
  scene->addChild(e);
  step(30);
  ASSERT_GT(e->particleCount(), 0u);
  EXPECT_NE(e->particleWorldPosition(0), first[0]);
}

TEST_F(ParticleTest, FreeParticlesStayWhereEmittedAndMirrorWithTheEmitter) {
  fnd::Dict d = windEmitter();
  d.set("angleVariance", 0.0);
  d.set("speedVariance", 0.0);
  d.set("gravityy", 0.0);
  d.set("sourcePositionVariancey", 0.0);
  d.set("particleLifespanVariance", 0.0);
  auto e = ParticleEmitter::create(writeEmitter(d));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->positionType(), ParticleEmitter::PositionType::Free);
  EXPECT_EQ(e->texture(), nullptr);  // missing art: drawn as squares
  e->setPosition(100, 100);
  scene->addChild(e);
  step(10);
  ASSERT_GT(e->particleCount(), 0u);
  for (size_t i = 0; i < e->particleCount(); ++i) {
    EXPECT_GT(e->particleWorldPosition(i).x, 100);  // angle 0: to the right
    EXPECT_FLOAT_EQ(e->particleWorldPosition(i).y, 100);
  }
  Vec2 before = e->particleWorldPosition(0);
  e->setPosition(300, 200);  // free particles do not follow
  EXPECT_EQ(e->particleWorldPosition(0), before);
  e->setPositionType(ParticleEmitter::PositionType::Relative);
  EXPECT_NEAR(e->particleWorldPosition(0).x, before.x + 200, 1e-3);
  EXPECT_NEAR(e->particleWorldPosition(0).y, before.y + 100, 1e-3);

  // Mirrored: the same effect goes to the left.
  auto m = ParticleEmitter::create(writeEmitter(d, "wind2.plist"));
  m->setPosition(490, 0);
  m->setScaleX(-1);
  scene->addChild(m);
  step(10);
  ASSERT_GT(m->particleCount(), 0u);
  for (size_t i = 0; i < m->particleCount(); ++i) EXPECT_LT(m->particleWorldPosition(i).x, 490);

  // Drawn as filled squares.
  SoftwareRenderer r({480, 320}, 1);
  r.beginFrame({0, 0, 0, 255});
  scene->visit(r);
  EXPECT_GE(r.stats().quads, e->particleCount() + m->particleCount());
}

TEST_F(ParticleTest, AFiniteEffectStopsAndRemovesItself) {
  fnd::Dict d = windEmitter();
  d.set("duration", 0.25);
  auto e = ParticleEmitter::create(writeEmitter(d));
  ASSERT_TRUE(e);
  e->setAutoRemoveOnFinish(true);
  scene->addChild(e);
  step(20);
  EXPECT_FALSE(e->isActive());
  size_t emitted = e->particleCount();
  EXPECT_GT(emitted, 0u);
  EXPECT_LE(emitted, 6u);
  step(100);  // the last one lives at most 1.25 s
  EXPECT_EQ(e->particleCount(), 0u);
  EXPECT_EQ(e->parent(), nullptr);
  e->resetSystem();
  EXPECT_TRUE(e->isActive());
}

TEST_F(ParticleTest, RadialModeCirclesTheEmitter) {
  fnd::Dict d = windEmitter();
  d.set("emitterType", 1);
  d.set("maxRadius", 50.0);
  d.set("minRadius", 50.0);
  d.set("rotatePerSecond", 90.0);
  d.set("angleVariance", 0.0);
  auto e = ParticleEmitter::create(writeEmitter(d));
  ASSERT_TRUE(e);
  scene->addChild(e);
  step(20);
  ASSERT_GT(e->particleCount(), 0u);
  for (const auto& p : e->particles()) EXPECT_NEAR(p.pos.length(), 50, 0.01);
}

TEST_F(ParticleTest, BadEmitterFilesAreRefused) {
  EXPECT_FALSE(ParticleEmitter::create("missing.plist"));
  testsupport::writeFile(dir / "junk.plist", "not a plist at all");
  EXPECT_FALSE(ParticleEmitter::create((dir / "junk.plist").string()));
  fnd::Dict d = windEmitter();
  d.set("maxParticles", 0);
  EXPECT_FALSE(ParticleEmitter::create(writeEmitter(d, "none.plist")));
}

TEST_F(ParticleTest, OffscreenTargetDrawsNodesAndSavesThem) {
  auto t = OffscreenTarget::create(20, 10);
  ASSERT_TRUE(t);
  EXPECT_FALSE(OffscreenTarget::create(0, 10));
  t->clear({0, 0, 255, 255});
  auto red = ColorLayer::create({255, 0, 0, 255}, {10, 10});
  t->begin();
  t->visitNode(red);
  t->end();
  auto px = t->rgba();
  ASSERT_EQ(px.size(), 20u * 10 * 4);
  EXPECT_EQ(px[0], 255);         // left half red
  EXPECT_EQ(px[(15) * 4 + 2], 255);  // right half still blue
  EXPECT_EQ(t->texture()->texel(2, 2), (Color4B{255, 0, 0, 255}));
  EXPECT_EQ(t->texture()->texel(17, 2), (Color4B{0, 0, 255, 255}));
  // Drawing outside begin/end does nothing.
  auto green = ColorLayer::create({0, 255, 0, 255}, {20, 10});
  t->visitNode(green);
  EXPECT_EQ(t->rgba(), px);
  // The target shows its picture where it stands.
  t->setPosition(5, 5);
  scene->addChild(t);
  SoftwareRenderer r({40, 40}, 1);
  r.beginFrame({0, 0, 0, 255});
  scene->visit(r);
  EXPECT_EQ(r.pixel(7, 32), 0xFF0000u);
  EXPECT_EQ(r.pixel(20, 32), 0x0000FFu);
  ASSERT_TRUE(t->saveToPNG(dir / "shot.png"));
  EXPECT_GT(std::filesystem::file_size(dir / "shot.png"), 0u);
}
