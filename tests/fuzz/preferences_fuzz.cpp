// Property lists of the program's own folders and package: the preferences file (a damaged one
// is kept aside) and the package's "Info.plist" and string tables.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  const auto& dir = fuzzsupport::scratch();
  const std::span<const uint8_t> bytes(data, size);
  fuzzsupport::write(dir / "prefs" / "mirel.plist", bytes);
  {
    fnd::UserDefaults defaults(dir / "prefs" / "mirel.plist");
    (void)defaults.integer("saveSlot");
    (void)defaults.object("NoticeReloadDate");
    defaults.reload();
  }
  fuzzsupport::write(dir / "package" / "Info.plist", bytes);
  fuzzsupport::write(dir / "package" / "en.lproj" / "Localizable.strings", bytes);
  fnd::Bundle bundle;
  bundle.setSearchPaths({dir / "package"});
  (void)bundle.info("CFBundleVersion");
  (void)bundle.info("CFBundleShortVersionString");
  bundle.setLanguage("en");
  (void)bundle.localizedString("fa1_text2");
  std::map<std::string, std::string, std::less<>> table;
  (void)fnd::Bundle::parseStringsText(fuzzsupport::text(data, size), table);
  return 0;
}
