#pragma once
// A multipart body written exactly as the caller lays it out: boundary lines, header lines,
// part bodies and raw bytes, in the order given. No closing delimiter is added unless asked
// for, since some receivers expect the body to end on a plain boundary line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class MultipartBuilder {
 public:
  explicit MultipartBuilder(std::string boundary);

  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data<separator>boundary=<boundary>"; the separator is usually "; ".
  std::string contentType(std::string_view separator = "; ") const;

  // "\r\n--<boundary>\r\n".
  MultipartBuilder& rawBoundaryLine();
  // Each header line followed by "\r\n", one more "\r\n", then the body.
  MultipartBuilder& part(const std::vector<std::string>& headerLines, std::span<const uint8_t> body);
  MultipartBuilder& part(const std::vector<std::string>& headerLines, std::string_view body);
  // Bytes as they are.
  MultipartBuilder& raw(std::string_view text);
  MultipartBuilder& raw(std::span<const uint8_t> bytes);
  // "\r\n--<boundary>--\r\n".
  MultipartBuilder& closingDelimiter();

  size_t size() const { return body_.size(); }
  // The body so far; the builder is empty afterwards.
  std::vector<uint8_t> take();

 private:
  std::string boundary_;
  std::vector<uint8_t> body_;
};

}  // namespace fnd
