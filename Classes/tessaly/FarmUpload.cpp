#include "tessaly/FarmUpload.h"

#include "Data/FarmSnapshot.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/RunningPlayer.h"

namespace tessaly {

bool sendFarmData(RunningPlayer& user, NetworkClass& network) {
  if (user.showsFriendFarm() || !user.playerRecord()) return false;
  std::vector<uint8_t> archive = FarmSnapshot::fromRecord(*user.playerRecord(), network.config().bundleVersion).archive();
  if (archive.empty()) {
    fnd::logError("net", "farm upload: the snapshot could not be archived");
    return false;
  }
  network.uploadFarmSnapshot(archive);
  return true;
}

}  // namespace tessaly
