#pragma once
// The game's side of a headless scene: the shared VLUtil reading the package the build made, in
// English, with sounds recorded instead of played. Header-only, for the programs that link the game.
#include <memory>
#include <string>

#include "HeadlessScene.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"

namespace testsupport {

// Resets the shared VLUtil onto the built resources and English, and installs a recording audio
// backend, returned so the test can read what was played (owned by the audio engine).
inline eng::RecordingAudioBackend* useBuiltPackage() {
  VLUtil::resetShared();
  VLUtil::usePackageFolders({std::string(MIREL_BINARY_DIR) + "/resources"});
  fnd::Bundle::main().setLanguage("en");
  auto backend = std::make_unique<eng::RecordingAudioBackend>();
  eng::RecordingAudioBackend* recording = backend.get();
  eng::AudioEngine::shared().setBackend(std::move(backend));
  return recording;
}

}  // namespace testsupport
