#include "tessaly/PlistUpload.h"

#include <string_view>

#include "foundation/Multipart.h"

namespace tessaly {

namespace {

void field(fnd::MultipartBuilder& body, std::string_view name, std::string_view value) {
  body.rawBoundaryLine().part({"Content-Disposition: form-data; name=\"" + std::string(name) + "\";"}, value);
}

}  // namespace

std::string uploadContentType() { return fnd::MultipartBuilder(kUploadBoundary).contentType(", "); }

std::vector<uint8_t> uploadBody(const UploadFields& fields, std::span<const uint8_t> file) {
  fnd::MultipartBuilder body(kUploadBoundary);
  field(body, "code", fields.code);
  field(body, "tstamp", std::to_string(fields.tstamp));
  field(body, "platform", "ios");
  field(body, "app_ver", fields.appVer);
  field(body, "mac", fields.mac);
  field(body, "oudid", fields.oudid);
  field(body, "type", fields.type);
  body.rawBoundaryLine().part({"Content-Disposition: form-data; name=\"plist\"; filename=\"" + fields.filename + "\";",
                               "Content-Type: application/octet-stream;"},
                              file);
  // The body ends on a plain boundary line: the server reads it without a closing delimiter.
  body.rawBoundaryLine();
  return body.take();
}

}  // namespace tessaly
