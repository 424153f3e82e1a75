#pragma once
// The game context tests and benchmarks run in, in place of the application delegate's: a stand-in
// owner (ScopedGameContext) that is the platform application's delegate, so VLUtil's shared-object
// operations and the scenes find what a test puts into it. Header-only and free of GoogleTest, so
// the benchmarks include it too.
#include <memory>

#include "GameContext.h"

namespace testsupport {

inline std::unique_ptr<ScopedGameContext>& standInContext() {
  static std::unique_ptr<ScopedGameContext> standIn;
  return standIn;
}

// Drops the stand-in's objects and installs a fresh, empty context.
inline GameContext& resetGameContext() {
  auto& standIn = standInContext();
  standIn.reset();
  standIn = std::make_unique<ScopedGameContext>();
  return standIn->gameContext();
}

// The running game's context: the application delegate's when one is running, else the stand-in's
// (installed on first use).
inline GameContext& gameContext() {
  if (GameContext* running = GameContext::running()) return *running;
  return resetGameContext();
}

}  // namespace testsupport
