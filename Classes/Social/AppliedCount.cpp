#include "Social/AppliedCount.h"

#include "foundation/Log.h"

namespace social {

AppliedCountAnswer judgeAppliedCount(int32_t paid, int32_t answered, const char* what) {
  if (answered == -1 || answered == paid) return AppliedCountAnswer::Unchanged;
  const int64_t rise = int64_t(answered) - int64_t(paid);
  if (rise < 0) {
    fnd::logError("invitation", what, ": the server's count went down from ", paid, " to ", answered,
                  "; nothing is paid");
    return AppliedCountAnswer::Refused;
  }
  if (rise > kMostNewApplications) {
    fnd::logError("invitation", what, ": the server's count rose from ", paid, " to ", answered, ", more than ",
                  kMostNewApplications, " at once; nothing is paid");
    return AppliedCountAnswer::Refused;
  }
  return AppliedCountAnswer::Pays;
}

}  // namespace social
