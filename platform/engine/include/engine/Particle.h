#pragma once
// Particle emitters described by property-list files (the usual emitter keys: "maxParticles",
// "duration", "emitterType" 0 gravity / 1 radial, "angle", "speed", "gravityx", "particleLifespan",
// "startParticleSize", "startColorRed" ... each with its "...Variance"; "textureFileName").
//
// Rules:
// - Particles are emitted at totalParticles / lifespan a second while the emitter is active and
//   fewer than totalParticles live; after `duration` seconds (-1: forever) it stops emitting.
// - Each frame (the node's update, run by the engine's scheduler) particles age, move and change
//   colour, size and rotation; those whose life ran out are dropped.
// - Every random draw comes from cry::Random::shared(), so a fixed seed repeats the effect.
// - Positions are kept in the emitter's space. With the Free position type a particle stays where it
//   was emitted in the world when the emitter moves afterwards (the emitter's scale and rotation
//   still apply, so an x scale of -1 mirrors the effect); Relative and Grouped particles move with
//   the emitter.
// - Without a texture each particle is drawn as a filled square of its colour.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/Texture.h"
#include "foundation/Value.h"

namespace eng {

struct Color4F {
  float r = 1, g = 1, b = 1, a = 1;
};

struct ParticleConfig {
  enum class Mode { Gravity = 0, Radial = 1 };
  Mode mode = Mode::Gravity;
  unsigned totalParticles = 0;
  float duration = -1;  // seconds; -1 forever
  float emissionRate = 0;  // per second; from totalParticles / life when not given
  float life = 1, lifeVar = 0;
  float angle = 0, angleVar = 0;  // degrees, counter-clockwise from +x
  Vec2 sourcePosition, posVar;
  float startSize = 1, startSizeVar = 0, endSize = -1, endSizeVar = 0;  // endSize -1: as at start
  float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;   // degrees
  Color4F startColor, startColorVar, endColor, endColorVar;
  // gravity mode
  Vec2 gravity;
  float speed = 0, speedVar = 0;
  float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
  // radial mode
  float startRadius = 0, startRadiusVar = 0, endRadius = 0, endRadiusVar = 0;
  float rotatePerSecond = 0, rotatePerSecondVar = 0;
  std::string textureFileName;

  // From an emitter dictionary; nothing (logged) when it names no particles.
  static std::optional<ParticleConfig> fromDictionary(const fnd::Value& dict);
};

class ParticleEmitter : public Node {
 public:
  enum class PositionType { Free, Relative, Grouped };

  struct Particle {
    Vec2 pos;          // in the emitter's space, from its origin
    Vec2 startWorld;   // the emitter's origin in the world when emitted (Free)
    Vec2 dir;
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radial mode (radians)
    Color4F color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
  };

  // Reads an emitter file through the resource search paths; its texture is looked up beside the
  // file, then through the search paths. nullptr (logged) when the file cannot be read.
  static fnd::RefPtr<ParticleEmitter> create(std::string_view plist);
  static fnd::RefPtr<ParticleEmitter> createWithConfig(const ParticleConfig& config, Texture* texture = nullptr);

  void setPositionType(PositionType t) { positionType_ = t; }
  PositionType positionType() const { return positionType_; }
  // Starts emitting again from no particles.
  void resetSystem();
  // Stops emitting; living particles play out.
  void stopSystem();
  bool isActive() const { return active_; }
  // Removes the emitter from its parent once it stopped and its last particle died.
  void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
  size_t particleCount() const { return particles_.size(); }
  unsigned totalParticles() const { return config_.totalParticles; }
  const ParticleConfig& config() const { return config_; }
  const std::vector<Particle>& particles() const { return particles_; }
  Texture* texture() const { return texture_.get(); }
  void setTexture(Texture* t) { texture_ = t; }
  // Where particle i is drawn, in world points.
  Vec2 particleWorldPosition(size_t i) const;

  void onEnter() override;
  void update(float dt) override;
  void draw(RenderContext& ctx) override;
  const char* kindName() const override { return "ParticleEmitter"; }
  void describe(nlohmann::json& out) const override;

 private:
  ParticleEmitter() = default;
  void addParticle();
  // The emitter's world transform now, and the part without translation.
  Affine worldNow() const;

  ParticleConfig config_;
  fnd::RefPtr<Texture> texture_;
  std::vector<Particle> particles_;
  PositionType positionType_ = PositionType::Free;
  bool active_ = true;
  bool autoRemove_ = false;
  float elapsed_ = 0;
  float emitCounter_ = 0;
};

}  // namespace eng
