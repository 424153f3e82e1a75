#include "tessaly/PlistUpload.h"

#include <string_view>

namespace tessaly {

namespace {

void append(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void field(std::vector<uint8_t>& out, std::string_view name, std::string_view value) {
  append(out, "\r\n--FoD45m\r\n");
  append(out, "Content-Disposition: form-data; name=\"");
  append(out, name);
  append(out, "\";\r\n\r\n");
  append(out, value);
}

}  // namespace

std::vector<uint8_t> uploadBody(const UploadFields& fields, std::span<const uint8_t> file) {
  std::vector<uint8_t> out;
  out.reserve(file.size() + 1024);
  field(out, "code", fields.code);
  field(out, "tstamp", std::to_string(fields.tstamp));
  field(out, "platform", "ios");
  field(out, "app_ver", fields.appVer);
  field(out, "mac", fields.mac);
  field(out, "oudid", fields.oudid);
  field(out, "type", fields.type);
  append(out, "\r\n--FoD45m\r\n");
  append(out, "Content-Disposition: form-data; name=\"plist\"; filename=\"");
  append(out, fields.filename);
  append(out, "\";\r\n");
  append(out, "Content-Type: application/octet-stream;\r\n\r\n");
  out.insert(out.end(), file.begin(), file.end());
  append(out, "\r\n--FoD45m\r\n");
  return out;
}

}  // namespace tessaly
