// Keyed archives arrive from other players' devices (farm visits) and from damaged saves: any
// bytes must give a clean failure or a value, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/Json.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Log.h"

namespace {

class Probe : public fnd::Codable {
 public:
  std::string className() const override { return "crap.Foo"; }
  void encodeWithCoder(fnd::KeyedArchiver&) const override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fnd::setLogSink([](fnd::LogLevel, std::string_view, std::string_view) {});
  fnd::ClassRegistry::add("crap.Foo", [](fnd::KeyedUnarchiver& coder) -> fnd::RefPtr<fnd::Codable> {
    for (const char* key : {"title", "recursive", "stamp", "categories", "metadata", "empty"}) (void)coder.decodeObject(key);
    (void)coder.decodeInt32("count");
    (void)coder.decodeInt64("count");
    (void)coder.decodeBool("active");
    (void)coder.decodeDouble("count");
    (void)coder.decodeObject();
    return fnd::makeRef<Probe>();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  if (auto root = fnd::KeyedUnarchiver::unarchiveObjectWithData(in)) (void)fnd::json::dump(*root);
  if (auto coder = fnd::KeyedUnarchiver::open(in)) {
    for (int i = 0; i < 4; ++i) (void)coder->decodeObject();
    (void)coder->decodeObjectOfClasses("root", {"TileData"});
  }
  if (auto all = fnd::KeyedUnarchiver::dump(in)) (void)fnd::json::dump(*all);
  return 0;
}
