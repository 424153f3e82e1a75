#pragma once
// The game as the tests and the benchmarks stage it: the package the build made (build/resources)
// behind the shared VLUtil and one table store installed as the shared one, sounds recorded
// instead of played, and a retina phone director. Header-only and free of GoogleTest, so the
// benchmarks include it too.
#include <memory>
#include <string>

#include "Data/DataTableSource.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"

namespace testsupport {

// Resets the shared VLUtil onto the built resources and English, and installs a recording audio
// backend (keeping the calls unless `record` is false), returned so the test can read what was
// played (owned by the audio engine).
inline eng::RecordingAudioBackend* useBuiltPackage(bool record = true) {
  VLUtil::resetShared();
  VLUtil::usePackageFolders({std::string(MIREL_BINARY_DIR) + "/resources"});
  fnd::Bundle::main().setLanguage("en");
  auto backend = std::make_unique<eng::RecordingAudioBackend>(record);
  eng::RecordingAudioBackend* recording = backend.get();
  eng::AudioEngine::shared().setBackend(std::move(backend));
  return recording;
}

// A table store over the built package, with the game's cipher key, installed as the shared
// table store of VLUtil, User and the data tables. The caller keeps it alive while it is shared
// and calls uninstallTables() before dropping it.
inline std::unique_ptr<VLPlistClass> installBuiltTables() {
  VLPlistClass::Options options;
  options.packageDir = std::string(MIREL_BINARY_DIR) + "/resources";
  options.cipherKey = User::cipherKey();
  auto plist = std::make_unique<VLPlistClass>(std::move(options));
  VLUtil::setSharedPlist(plist.get());
  User::setTableSource(plist.get());
  DataTableSource::setShared(plist.get());
  return plist;
}

// Takes the table store installed by installBuiltTables() out of User and the data tables (the
// shared VLUtil lets go of it in VLUtil::resetShared()).
inline void uninstallTables() {
  User::setTableSource(nullptr);
  DataTableSource::setShared(nullptr);
}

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
