#include "tessaly/FarmUpload.h"

#include "Data/FarmSnapshot.h"
#include "User.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace tessaly {

bool sendFarmData(User& user, NetworkClass& network) {
  if (user.friendsMode() || !user.status()) return false;
  std::vector<uint8_t> archive = FarmSnapshot::fromRecord(*user.status(), network.config().bundleVersion).archive();
  if (archive.empty()) {
    fnd::logError("net", "farm upload: the snapshot could not be archived");
    return false;
  }
  network.uploadFarmSnapshot(archive);
  return true;
}

}  // namespace tessaly
