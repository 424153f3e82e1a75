// The first byte picks the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DateFormatter.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/TimeZone.h"
#include "foundation/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    fnd::setLogSink([](fnd::LogLevel, std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      if (auto zone = fnd::TimeZone::fromTZif("fuzz", input)) {
        for (int64_t t : {int64_t(-1) << 40, int64_t(0), int64_t(1370077500), int64_t(4102444800), int64_t(1) << 40}) {
          zone->secondsFromGMTAtUnix(t);
          zone->abbreviationAtUnix(t);
          zone->unixFromLocal(t);
        }
      }
      break;
    }
    case 1: {
      static const fnd::DateFormatter http("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", fnd::TimeZone::gmt(),
                                           fnd::Locale::named("en_US"));
      if (auto d = http.parse(input)) http.string(*d);
      break;
    }
    case 2: {
      // The input names both the pattern and the text: "pattern\0text".
      size_t cut = input.find('\0');
      if (cut == std::string_view::npos || cut > 64) break;
      fnd::DateFormatter f(std::string(input.substr(0, cut)), fnd::TimeZone::forSecondsFromGMT(32400));
      if (auto d = f.parse(input.substr(cut + 1))) f.string(*d);
      break;
    }
    case 3: {
      size_t cut = input.find('\n');
      std::string_view header = input.substr(0, cut);
      std::string_view url = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
      std::string name = fnd::suggestedFileName(header, url);
      if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") __builtin_trap();
      break;
    }
    case 4: {
      fnd::Settings s;
      s.loadText(input, "fuzz");
      s.host("game_server");
      break;
    }
  }
  return 0;
}
