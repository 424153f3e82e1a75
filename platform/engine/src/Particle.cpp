#include "engine/Particle.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "crypto/Random.h"
#include "engine/RenderContext.h"
#include "engine/Resources.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace eng {

namespace {

constexpr const char* kTag = "particles";
constexpr float kDegToRad = float(M_PI) / 180.0f;

// A random number in [-1, 1) from the one random service.
float minus1to1() { return float(cry::Random::shared().randomUnit() * 2.0 - 1.0); }

float number(const fnd::Dict& d, const char* key, float fallback = 0) {
  const fnd::Value* v = d.find(key);
  if (!v) return fallback;
  if (v->isNumber()) return v->floatValue();
  if (const std::string* s = v->string()) {
    char* end = nullptr;
    float f = std::strtof(s->c_str(), &end);
    if (end != s->c_str()) return f;
  }
  return fallback;
}

Color4F color(const fnd::Dict& d, const std::string& prefix) {
  return {number(d, (prefix + "Red").c_str()), number(d, (prefix + "Green").c_str()),
          number(d, (prefix + "Blue").c_str()), number(d, (prefix + "Alpha").c_str())};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

std::optional<ParticleConfig> ParticleConfig::fromDictionary(const fnd::Value& value) {
  const fnd::Dict* d = value.dict();
  if (!d) {
    fnd::logError(kTag, "emitter description is not a dictionary");
    return std::nullopt;
  }
  ParticleConfig c;
  float total = number(*d, "maxParticles");
  if (!(total >= 1) || total > 100000) {
    fnd::logError(kTag, "emitter has a bad particle count: ", total);
    return std::nullopt;
  }
  c.totalParticles = unsigned(total);
  c.mode = number(*d, "emitterType") == 1 ? Mode::Radial : Mode::Gravity;
  c.duration = number(*d, "duration", -1);
  c.life = std::max(0.0f, number(*d, "particleLifespan", 1));
  c.lifeVar = number(*d, "particleLifespanVariance");
  c.emissionRate = number(*d, "emissionRate");
  if (c.emissionRate <= 0) c.emissionRate = c.life > 0 ? float(c.totalParticles) / c.life : 0;
  c.angle = number(*d, "angle");
  c.angleVar = number(*d, "angleVariance");
  c.sourcePosition = {number(*d, "sourcePositionx"), number(*d, "sourcePositiony")};
  c.posVar = {number(*d, "sourcePositionVariancex"), number(*d, "sourcePositionVariancey")};
  c.startSize = number(*d, "startParticleSize", 1);
  c.startSizeVar = number(*d, "startParticleSizeVariance");
  c.endSize = number(*d, "finishParticleSize", -1);
  c.endSizeVar = number(*d, "finishParticleSizeVariance");
  c.startSpin = number(*d, "rotationStart");
  c.startSpinVar = number(*d, "rotationStartVariance");
  c.endSpin = number(*d, "rotationEnd");
  c.endSpinVar = number(*d, "rotationEndVariance");
  c.startColor = color(*d, "startColor");
  c.startColorVar = color(*d, "startColorVariance");
  c.endColor = color(*d, "finishColor");
  c.endColorVar = color(*d, "finishColorVariance");
  c.gravity = {number(*d, "gravityx"), number(*d, "gravityy")};
  c.speed = number(*d, "speed");
  c.speedVar = number(*d, "speedVariance");
  c.radialAccel = number(*d, "radialAcceleration");
  c.radialAccelVar = number(*d, "radialAccelVariance");
  c.tangentialAccel = number(*d, "tangentialAcceleration");
  c.tangentialAccelVar = number(*d, "tangentialAccelVariance");
  c.startRadius = number(*d, "maxRadius");
  c.startRadiusVar = number(*d, "maxRadiusVariance");
  c.endRadius = number(*d, "minRadius");
  c.endRadiusVar = number(*d, "minRadiusVariance");
  c.rotatePerSecond = number(*d, "rotatePerSecond");
  c.rotatePerSecondVar = number(*d, "rotatePerSecondVariance");
  if (const fnd::Value* t = d->find("textureFileName"); t && t->string()) c.textureFileName = *t->string();
  return c;
}

fnd::RefPtr<ParticleEmitter> ParticleEmitter::create(std::string_view plist) {
  auto resolved = resolveResource(plist);
  if (!resolved) {
    fnd::logError(kTag, "emitter file not found: ", std::string(plist));
    return nullptr;
  }
  auto bytes = readResourceFile(resolved->path);
  std::string error;
  std::optional<fnd::Value> value;
  if (bytes) value = fnd::plist::parse(std::span<const uint8_t>(*bytes), nullptr, &error);
  if (!value) {
    fnd::logError(kTag, "cannot read emitter ", resolved->path.string(), ": ", error);
    return nullptr;
  }
  auto config = ParticleConfig::fromDictionary(*value);
  if (!config) return nullptr;
  Texture* texture = nullptr;
  if (!config->textureFileName.empty()) {
    std::filesystem::path beside = resolved->path.parent_path() / config->textureFileName;
    std::error_code ec;
    texture = TextureCache::shared().addImage(std::filesystem::exists(beside, ec) ? beside.string()
                                                                                  : config->textureFileName);
    if (!texture) fnd::logWarning(kTag, "emitter texture missing: ", config->textureFileName, " (drawn as squares)");
  }
  auto emitter = createWithConfig(*config, texture);
  emitter->setPosition(config->sourcePosition);
  return emitter;
}

fnd::RefPtr<ParticleEmitter> ParticleEmitter::createWithConfig(const ParticleConfig& config, Texture* texture) {
  fnd::RefPtr<ParticleEmitter> e(new ParticleEmitter());
  e->config_ = config;
  e->texture_ = texture;
  e->particles_.reserve(config.totalParticles);
  return e;
}

void ParticleEmitter::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void ParticleEmitter::resetSystem() {
  active_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
  particles_.clear();
}

void ParticleEmitter::stopSystem() {
  active_ = false;
  elapsed_ = config_.duration;
  emitCounter_ = 0;
}

Affine ParticleEmitter::worldNow() const { return nodeToWorldTransform(); }

void ParticleEmitter::addParticle() {
  const ParticleConfig& c = config_;
  Particle p;
  p.timeToLive = std::max(0.0f, c.life + c.lifeVar * minus1to1());
  p.pos = {c.posVar.x * minus1to1(), c.posVar.y * minus1to1()};
  Color4F start{clamp01(c.startColor.r + c.startColorVar.r * minus1to1()),
                clamp01(c.startColor.g + c.startColorVar.g * minus1to1()),
                clamp01(c.startColor.b + c.startColorVar.b * minus1to1()),
                clamp01(c.startColor.a + c.startColorVar.a * minus1to1())};
  Color4F end{clamp01(c.endColor.r + c.endColorVar.r * minus1to1()), clamp01(c.endColor.g + c.endColorVar.g * minus1to1()),
              clamp01(c.endColor.b + c.endColorVar.b * minus1to1()),
              clamp01(c.endColor.a + c.endColorVar.a * minus1to1())};
  p.color = start;
  float life = p.timeToLive > 0 ? p.timeToLive : 1;
  p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life, (end.a - start.a) / life};
  p.size = std::max(0.0f, c.startSize + c.startSizeVar * minus1to1());
  if (c.endSize >= 0) {
    float endSize = std::max(0.0f, c.endSize + c.endSizeVar * minus1to1());
    p.deltaSize = (endSize - p.size) / life;
  }
  float startSpin = c.startSpin + c.startSpinVar * minus1to1();
  float endSpin = c.endSpin + c.endSpinVar * minus1to1();
  p.rotation = startSpin;
  p.deltaRotation = (endSpin - startSpin) / life;
  p.startWorld = worldNow().apply({0, 0});
  float a = (c.angle + c.angleVar * minus1to1()) * kDegToRad;
  if (c.mode == ParticleConfig::Mode::Gravity) {
    float speed = c.speed + c.speedVar * minus1to1();
    p.dir = {std::cos(a) * speed, std::sin(a) * speed};
    p.radialAccel = c.radialAccel + c.radialAccelVar * minus1to1();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * minus1to1();
  } else {
    float startRadius = c.startRadius + c.startRadiusVar * minus1to1();
    float endRadius = c.endRadius + c.endRadiusVar * minus1to1();
    p.radius = startRadius;
    p.deltaRadius = (endRadius - startRadius) / life;
    p.angle = a;
    p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVar * minus1to1()) * kDegToRad;
    p.pos = p.pos + Vec2(std::cos(a) * p.radius, std::sin(a) * p.radius);
  }
  particles_.push_back(p);
}

void ParticleEmitter::update(float dt) {
  if (active_ && config_.emissionRate > 0) {
    float interval = 1.0f / config_.emissionRate;
    if (particles_.size() < config_.totalParticles) emitCounter_ += dt;
    while (particles_.size() < config_.totalParticles && emitCounter_ > interval) {
      addParticle();
      emitCounter_ -= interval;
    }
    elapsed_ += dt;
    if (config_.duration >= 0 && elapsed_ > config_.duration) stopSystem();
  }
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.timeToLive -= dt;
    if (p.timeToLive <= 0) {
      particles_[i] = particles_.back();
      particles_.pop_back();
      continue;
    }
    if (config_.mode == ParticleConfig::Mode::Gravity) {
      float len = p.pos.length();
      Vec2 radial = len > 0 ? p.pos * (1.0f / len) : Vec2{};
      Vec2 tangential{-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel};
      Vec2 accel = radial * p.radialAccel + tangential + config_.gravity;
      p.dir = p.dir + accel * dt;
      p.pos = p.pos + p.dir * dt;
    } else {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      p.pos = {std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
    }
    p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt, p.color.b + p.deltaColor.b * dt,
               p.color.a + p.deltaColor.a * dt};
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }
  if (!active_ && particles_.empty() && autoRemove_ && parent()) removeFromParentAndCleanup(true);
}

Vec2 ParticleEmitter::particleWorldPosition(size_t i) const {
  const Particle& p = particles_.at(i);
  Affine w = worldNow();
  if (positionType_ == PositionType::Free) {
    Affine linear = w;
    linear.tx = linear.ty = 0;
    return linear.apply(p.pos) + p.startWorld;
  }
  return w.apply(p.pos);
}

void ParticleEmitter::draw(RenderContext& ctx) {
  if (particles_.empty()) return;
  const Affine& w = worldTransform();
  Affine linear = w;
  linear.tx = linear.ty = 0;
  Vec2 origin = w.apply({0, 0});
  static const Vec2 kUV[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const Particle& p : particles_) {
    float h = p.size / 2;
    if (h <= 0) continue;
    float r = -p.rotation * kDegToRad;
    float cs = std::cos(r), sn = std::sin(r);
    Vec2 local[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    Vec2 corners[4];
    Vec2 base = positionType_ == PositionType::Free ? p.startWorld : origin;
    for (int k = 0; k < 4; ++k) {
      Vec2 turned{local[k].x * cs - local[k].y * sn, local[k].x * sn + local[k].y * cs};
      corners[k] = linear.apply(p.pos + turned) + base;
    }
    Color4B c{uint8_t(clamp01(p.color.r) * 255 + 0.5f), uint8_t(clamp01(p.color.g) * 255 + 0.5f),
              uint8_t(clamp01(p.color.b) * 255 + 0.5f), uint8_t(clamp01(p.color.a) * 255 + 0.5f)};
    if (texture_) {
      ctx.drawTexturedQuad(*texture_, corners, kUV, c);
    } else {
      Color4B cs4[4] = {c, c, c, c};
      ctx.fillQuad(corners, cs4);
    }
  }
}

void ParticleEmitter::describe(nlohmann::json& out) const {
  out["particles"] = particles_.size();
  out["active"] = active_;
}

}  // namespace eng
