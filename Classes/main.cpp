// The game's entry point.
//   mirel --version                          the version
//   mirel --headless --screenshot [FILE]     the farm map of the saved game, drawn without a window,
//                                            written as a PNG (default "mirel-screenshot.png")
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "Farm/FarmMapScene.h"
#include "User.h"
#include "VLPlistClass.h"
#include "engine/AppWindow.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Resources.h"

namespace {

// The package resources: $MIREL_RESOURCES, else "resources" beside the program.
void addPackageSearchPath(const char* argv0) {
  if (const char* env = std::getenv("MIREL_RESOURCES"); env && *env) eng::addResourceSearchPath(env);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  eng::addResourceSearchPath(exe.parent_path() / "resources");
}

int headlessScreenshot(const char* argv0, const std::filesystem::path& out) {
  addPackageSearchPath(argv0);
  eng::DeviceProfile profile;
  const char* device = std::getenv("MIREL_DEVICE");
  if (!eng::DeviceProfile::byName(device && *device ? device : "phone", profile)) eng::DeviceProfile::byName("phone", profile);
  eng::Director::shared().configure(profile);
  eng::HeadlessClock clock;
  eng::HeadlessRunner runner(&clock);
  VLPlistClass tables;
  User::setTableSource(&tables);
  fnd::RefPtr<User> user = User::init();
  FarmMapScene farm = buildFarmMapScene(user.get(), &tables);
  eng::Director::shared().runWithScene(farm.scene.get());
  runner.stepFrames(30);
  const bool ok = runner.capturePNG(out);
  farm.mapU = nullptr;
  eng::Director::shared().reset();
  User::setTableSource(nullptr);
  if (!ok) {
    std::fprintf(stderr, "mirel: could not write %s\n", out.string().c_str());
    return 1;
  }
  std::printf("%s\n", out.string().c_str());
  return farm.scene && farm.scene->childrenCount() > 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false, screenshot = false;
  std::filesystem::path out = "mirel-screenshot.png";
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--headless") headless = true;
    else if (a == "--screenshot") {
      screenshot = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') out = argv[++i];
    }
  }
  if (headless && screenshot) return headlessScreenshot(argv[0], out);
  std::printf("mirel %s\n", MIREL_VERSION);
  return 0;
}
