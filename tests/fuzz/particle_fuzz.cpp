// Particle emitter files (property lists from the package): the description reader, then the
// emitter built from it, run for a few frames and drawn, so hostile numbers (rates, lives,
// variances, not-a-number) cannot crash or hang the simulation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "engine/Particle.h"
#include "engine/RenderContext.h"
#include "foundation/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  auto value = fnd::plist::parse(std::span<const uint8_t>(data, size));
  if (!value) return 0;
  auto config = eng::ParticleConfig::fromDictionary(*value);
  if (!config) return 0;
  auto emitter = eng::ParticleEmitter::createWithConfig(*config);
  emitter->resetSystem();
  for (int frame = 0; frame < 30; ++frame) emitter->update(1.0f / 60);
  for (size_t i = 0; i < emitter->particleCount(); ++i) (void)emitter->particleWorldPosition(i);
  emitter->stopSystem();
  emitter->update(0.5f);
  return 0;
}
