// The friend and activity list replies of the game server, through their consumers: the reply
// as the list downloads read it, the starred friend list, the player's friend dictionary, and the
// save file that then carries both lists (which must archive and read back whatever came).
#include <cstddef>
#include <cstdint>

#include "Data/SaveFile.h"
#include "FuzzSupport.h"
#include "User.h"
#include "tessaly/PlatformGlue.h"
#include "tessaly/Replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  fuzzsupport::scratch();
  fnd::URLResult reply;
  reply.response = fnd::URLResponse{};
  reply.response->status = 200;
  reply.data.assign(data, data + size);
  auto body = tessaly::receivedText(reply);
  if (!body) return 0;
  auto parsed = tessaly::parseTextPropertyList(*body);
  if (!parsed || !tessaly::asArray(*parsed)) return 0;

  static auto user = User::initForRestart();
  auto record = fnd::makeRef<UserData>();
  user->setStatus(record);
  const fnd::Value friends = tessaly::glue::starredFriendList(*parsed, fnd::Value(record->friendData()));
  if (friends.isArray()) record->setFriendData(*friends.array());
  if (parsed->isArray()) record->setActivityData(*parsed->array());
  user->setupFriendDictionary();
  const auto bytes = SaveFile::archive(*record);
  if (!bytes.empty()) (void)SaveFile::decode(bytes, fuzzsupport::kCipherKey);
  return 0;
}
