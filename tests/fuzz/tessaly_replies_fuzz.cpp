// The game server's replies are outside input: every reader of them must refuse what it cannot
// use without crashing, hanging or growing without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessaly/EventReplies.h"
#include "tessaly/PlatformGlue.h"
#include "tessaly/Replies.h"
#include "tessaly/RequestSigning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tessaly::userCodeFromReply(text);
  tessaly::countFromReply(std::string(text), true);
  tessaly::resultReply(text);
  if (!tessaly::isUtf8(text)) return 0;
  auto parsed = tessaly::parseTextPropertyList(text);
  if (!parsed) return 0;
  tessaly::checkOwnEntry(*parsed, "ABCDEF", "eventconst12");
  tessaly::checkCurrentEvent(*parsed, "eventconst12");
  tessaly::checkEventProperty(*parsed, "eventconst12");
  tessaly::firstRecord(*parsed);
  tessaly::glue::starredFriendList(*parsed, *parsed);
  return 0;
}
