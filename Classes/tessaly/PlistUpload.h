#pragma once
// The body of the game server's one POST, "/farm2/up", which takes either the farm snapshot
// (type "farmdata", a keyed archive) or the social-network friend list (type "friends", an XML
// property list). The server parses these bytes as they are: the content type has a comma
// before "boundary", every part is opened by the boundary line "\r\n--FoD45m\r\n", and the body
// ends with that line, without a closing delimiter.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessaly {

inline constexpr const char* kUploadPath = "/farm2/up";
inline constexpr const char* kUploadBoundary = "FoD45m";
// "multipart/form-data, boundary=FoD45m"
std::string uploadContentType();

struct UploadFields {
  std::string code;      // the user code
  int64_t tstamp = 0;    // whole seconds since 1970
  std::string appVer;    // the bundle version
  std::string mac;       // hashed hardware address
  std::string oudid;     // cross-application device id
  std::string type;      // "farmdata" or "friends"
  std::string filename;  // "farmdata.plist" or "friends.plist"
};

std::vector<uint8_t> uploadBody(const UploadFields& fields, std::span<const uint8_t> file);

}  // namespace tessaly
