#pragma once
// The game as the tests and the benchmarks stage it: the package the build made (build/resources)
// behind VLUtil, a fresh game context, and one table store installed in it, sounds recorded
// instead of played, and a retina phone director. Header-only and free of GoogleTest, so the
// benchmarks include it too.
#include <memory>
#include <string>

#include "TestGameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"

namespace testsupport {

// Installs a fresh game context, points VLUtil at the built resources and English, and installs a
// recording audio backend (keeping the calls unless `record` is false), returned so the test can
// read what was played (owned by the audio engine).
inline eng::RecordingAudioBackend* useBuiltPackage(bool record = true) {
  resetGameContext();
  VLUtil::usePackageFolders({std::string(MIREL_BINARY_DIR) + "/resources"});
  fnd::Bundle::main().setLanguage("en");
  auto backend = std::make_unique<eng::RecordingAudioBackend>(record);
  eng::RecordingAudioBackend* recording = backend.get();
  eng::AudioEngine::shared().setBackend(std::move(backend));
  return recording;
}

// A table store over the built package, with the game's cipher key, installed as the table store
// of the game context. The caller keeps it alive while it is installed and calls uninstallTables()
// before dropping it.
inline std::unique_ptr<VLPlistClass> installBuiltTables() {
  VLPlistClass::Options options;
  options.packageDir = std::string(MIREL_BINARY_DIR) + "/resources";
  options.cipherKey = User::cipherKey();
  auto plist = std::make_unique<VLPlistClass>(std::move(options));
  gameContext().plist = plist.get();
  return plist;
}

// Takes the table store installed by installBuiltTables() out of the game context.
inline void uninstallTables() { gameContext().plist = nullptr; }

// Resets the shared director onto a retina phone: 480 x 320 points drawn at 960 x 640.
inline eng::Director& resetRetinaPhoneDirector() {
  eng::Director& d = eng::Director::shared();
  d.reset();
  eng::DeviceProfile p;
  eng::DeviceProfile::byName("phone-retina", p);
  d.configure(p);
  d.enableRetina(true);
  return d;
}

}  // namespace testsupport
