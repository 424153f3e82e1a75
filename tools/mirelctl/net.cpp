// mirelctl net: game-server requests by hand.
//   net sign PATH [--time T]   the time-stamped path and query of a signed request and its
//                              "X-CSUM" checksum, for the time T (seconds since 1970; now when
//                              absent), with the bundle version and secret of the settings.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Command.h"
#include "foundation/Clock.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/RequestSigning.h"

namespace {

int netCommand(const mirelctl::Args& args) {
  if (args.empty() || args[0] != "sign") return mirelctl::fail("net: expected 'sign PATH [--time T]'");
  std::string path;
  long long seconds = static_cast<long long>(fnd::Clock::shared().now().unix());
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--time") {
      if (i + 1 >= args.size()) return mirelctl::fail("net sign: --time needs a value");
      const std::string& t = args[++i];
      char* end = nullptr;
      errno = 0;
      seconds = std::strtoll(t.c_str(), &end, 10);
      if (t.empty() || *end || errno) return mirelctl::fail("net sign: --time takes whole seconds since 1970");
    } else if (path.empty()) {
      path = args[i];
    } else {
      return mirelctl::fail("net sign: unexpected argument '" + args[i] + "'");
    }
  }
  if (path.empty() || path[0] != '/') return mirelctl::fail("net sign: PATH must start with '/'");
  if (path.find('?') == std::string::npos)
    return mirelctl::fail("net sign: PATH must hold a query ('?'), as every signed request does");
  NetworkClass::Config config = NetworkClass::Config::fromSettings();
  if (config.checksumSecret.empty()) return mirelctl::fail("net sign: the setting checksum_secret is empty");
  std::string stamped = tessaly::addTimestamp(path, seconds, config.bundleVersion);
  std::printf("%s\n%s: %s\n", stamped.c_str(), tessaly::kChecksumHeader,
              tessaly::requestChecksum(stamped, config.checksumSecret.reveal()).c_str());
  return 0;
}

}  // namespace

MIRELCTL_COMMAND("net", "sign PATH [--time T]", netCommand);
