#include "Image.h"

#include <zlib.h>

namespace resbuild {

namespace {
void be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
void le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}
std::vector<uint8_t> deflate(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK) return {};
  out.resize(size);
  return out;
}
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  be32(png, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  be32(png, uint32_t(crc32(0L, body.data(), uInt(body.size()))));
}
}  // namespace

std::vector<uint8_t> encodePNG(const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * image.height) return {};
  std::vector<uint8_t> raw;
  raw.reserve(size_t(image.height) * (1 + size_t(image.width) * 4));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.pixels[size_t(y) * image.width + x];
      for (int s = 0; s < 32; s += 8) raw.push_back(uint8_t(p >> s));
    }
  }
  auto idat = deflate(raw);
  if (idat.empty()) return {};
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  be32(ihdr, uint32_t(image.width));
  be32(ihdr, uint32_t(image.height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> encodePVR3(const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * image.height) return {};
  std::vector<uint8_t> out;
  le32(out, 0x03525650u);                 // version
  le32(out, 0);                           // flags: not premultiplied
  le32(out, uint32_t('r') | uint32_t('g') << 8 | uint32_t('b') << 16 | uint32_t('a') << 24);
  le32(out, 0x08080808u);                 // 8 bits per channel
  le32(out, 0);                           // linear colour space
  le32(out, 0);                           // unsigned normalised bytes
  le32(out, uint32_t(image.height));
  le32(out, uint32_t(image.width));
  le32(out, 1);                           // depth
  le32(out, 1);                           // surfaces
  le32(out, 1);                           // faces
  le32(out, 1);                           // mipmap levels
  le32(out, 0);                           // no metadata
  for (uint32_t p : image.pixels) le32(out, p);  // R, G, B, A bytes in order
  return out;
}

std::vector<uint8_t> encodeCCZ(const std::vector<uint8_t>& inner) {
  if (inner.empty()) return {};
  auto body = deflate(inner);
  if (body.empty()) return {};
  std::vector<uint8_t> out = {'C', 'C', 'Z', '!', 0, 0, 0, 2};  // zlib, version 2
  be32(out, 0);                                                 // reserved
  be32(out, uint32_t(inner.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Image scaleImage(const Image& image, int factor) {
  Image out{image.width * factor, image.height * factor, {}};
  out.pixels.resize(size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.pixels[size_t(y) * out.width + x] = image.pixels[size_t(y / factor) * image.width + x / factor];
  return out;
}

}  // namespace resbuild
