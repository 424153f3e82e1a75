#include "foundation/Multipart.h"

namespace fnd {

MultipartBuilder::MultipartBuilder(std::string boundary) : boundary_(std::move(boundary)) {}

std::string MultipartBuilder::contentType(std::string_view separator) const {
  return "multipart/form-data" + std::string(separator) + "boundary=" + boundary_;
}

MultipartBuilder& MultipartBuilder::rawBoundaryLine() { return raw("\r\n--" + boundary_ + "\r\n"); }

MultipartBuilder& MultipartBuilder::part(const std::vector<std::string>& headerLines, std::span<const uint8_t> body) {
  for (const auto& line : headerLines) {
    raw(line);
    raw("\r\n");
  }
  raw("\r\n");
  return raw(body);
}

MultipartBuilder& MultipartBuilder::part(const std::vector<std::string>& headerLines, std::string_view body) {
  return part(headerLines, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

MultipartBuilder& MultipartBuilder::raw(std::string_view text) {
  body_.insert(body_.end(), text.begin(), text.end());
  return *this;
}

MultipartBuilder& MultipartBuilder::raw(std::span<const uint8_t> bytes) {
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return *this;
}

MultipartBuilder& MultipartBuilder::closingDelimiter() { return raw("\r\n--" + boundary_ + "--\r\n"); }

std::vector<uint8_t> MultipartBuilder::take() {
  std::vector<uint8_t> out;
  out.swap(body_);
  return out;
}

}  // namespace fnd
