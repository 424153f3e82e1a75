#pragma once
// The encoder of binary property lists ("bplist00"): the form of every kind of object, the offset
// table and the trailer. Both binary writers number their objects in their own way (the general
// one over a Value tree, the keyed archiver over its own node tree) and hand them here in order,
// so the two cannot drift apart in a byte.
//
// Integers take the fewest bytes (negative ones 8), floats 4 bytes and doubles 8, texts ASCII
// when they can and UTF-16 otherwise, references and offsets the fewest bytes their largest
// value needs. The buffer is sized up front and grows by doubling: the save writes tens of
// thousands of objects of a few bytes each.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace fnd::plist::detail {

class BinaryOut {
 public:
  // `objects` is how many objects will be written (it fixes the size of a reference);
  // `estimate` the expected size in bytes.
  BinaryOut(uint64_t objects, size_t estimate) : buf_(std::max<size_t>(estimate, 64)), refSize_(bytesFor(objects)) {
    offsets_.reserve(objects);
    append("bplist00", 8);
  }

  // Bytes needed for an unsigned value: 1, 2, 4 or 8.
  static int bytesFor(uint64_t v) {
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFFFFull) return 4;
    return 8;
  }

  // Each object starts with one of these; its offset goes to the table. Each writes its bytes
  // through a pointer into room made for all of them at once.
  void boolean(bool v) {
    begin();
    *room(1) = v ? 0x09 : 0x08;
  }
  void integer(int64_t v) {
    begin();
    if (v < 0) return word(0x13, static_cast<uint64_t>(v), 8);
    sized(0x10, static_cast<uint64_t>(v));
  }
  void real(double d) {
    begin();
    word(0x23, bitsOf(d), 8);
  }
  void real32(float f) {
    begin();
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    word(0x22, bits, 4);
  }
  // Seconds since 1 January 2001.
  void date(double seconds) {
    begin();
    word(0x33, bitsOf(seconds), 8);
  }
  void data(const void* p, size_t n) {
    begin();
    marker(0x40, n);
    append(p, n);
  }
  // UTF-8 text: ASCII as it stands, anything else as UTF-16 (a malformed byte becomes U+FFFD).
  void text(std::string_view s) {
    begin();
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return utf16(s);
    marker(0x50, s.size());
    append(s.data(), s.size());
  }
  // A keyed archive's reference to its object number `u`.
  void uid(uint64_t u) {
    begin();
    const int n = bytesFor(u);
    word(static_cast<uint8_t>(0x80 | (n - 1)), u, n);
  }
  // A collection's object numbers, a dictionary's keys first, then its values.
  template <typename T>
  void array(const T* refs, size_t count) {
    begin();
    marker(0xA0, count);
    references(refs, count);
  }
  template <typename T>
  void dict(const T* refs, size_t pairs) {
    begin();
    marker(0xD0, pairs);
    references(refs, 2 * pairs);
  }

  // The offset table and the trailer (the top object is the first one); the finished bytes.
  std::vector<uint8_t> finish() {
    const uint64_t table = n_;
    const int offsetSize = bytesFor(table);
    uint8_t* p = room(offsets_.size() * offsetSize + 32);
    for (uint64_t o : offsets_) {
      put(p, o, offsetSize);
      p += offsetSize;
    }
    std::memset(p, 0, 6);
    p[6] = static_cast<uint8_t>(offsetSize);
    p[7] = static_cast<uint8_t>(refSize_);
    put(p + 8, offsets_.size(), 8);
    put(p + 16, 0, 8);
    put(p + 24, table, 8);
    buf_.resize(n_);
    return std::move(buf_);
  }

 private:
  void begin() { offsets_.push_back(n_); }
  // Room for k more bytes: where they go.
  uint8_t* room(size_t k) {
    if (buf_.size() - n_ < k) buf_.resize(std::max(buf_.size() * 2, n_ + k));
    uint8_t* p = buf_.data() + n_;
    n_ += k;
    return p;
  }
  void append(const void* p, size_t k) {
    if (k != 0) std::memcpy(room(k), p, k);
  }
  // v in n big-endian bytes at p.
  static void put(uint8_t* p, uint64_t v, int n) {
    switch (n) {
      case 1: p[0] = static_cast<uint8_t>(v); return;
      case 2:
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
        return;
      default:
        for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
    }
  }
  template <typename T>
  void references(const T* refs, size_t count) {
    const int n = refSize_;
    uint8_t* p = room(count * n);
    for (size_t i = 0; i < count; ++i, p += n) put(p, static_cast<uint64_t>(refs[i]), n);
  }
  static uint64_t bitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
  }
  // A marker byte and a value in n bytes after it.
  void word(uint8_t marker, uint64_t v, int n) {
    uint8_t* p = room(1 + n);
    p[0] = marker;
    put(p + 1, v, n);
  }
  // A kind's marker with a value in the fewest bytes (integers and their widths).
  void sized(uint8_t kind, uint64_t v) {
    const int n = bytesFor(v);
    word(static_cast<uint8_t>(kind | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)), v, n);
  }
  // A marker with a count: in its low four bits below 15, else in an integer after it.
  void marker(uint8_t kind, uint64_t count) {
    if (count < 15) {
      *room(1) = static_cast<uint8_t>(kind | count);
      return;
    }
    *room(1) = static_cast<uint8_t>(kind | 0x0F);
    sized(0x10, count);
  }
  void utf16(std::string_view s);

  std::vector<uint8_t> buf_;
  size_t n_ = 0;
  int refSize_;
  std::vector<uint64_t> offsets_;
};

}  // namespace fnd::plist::detail
