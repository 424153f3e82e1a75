// The binary writer's exact bytes: each kind of object in the form readers of the format expect,
// the references and offsets in the fewest bytes, and the trailer that says so. The saves and the
// farm snapshots the server keeps are these bytes, so they must not drift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"
#include "foundation/Value.h"

using fnd::Value;
namespace plist = fnd::plist;

namespace {

std::string hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

uint64_t be(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Layout {
  std::string objects;  // the bytes between the header and the offset table, in hex
  int offsetSize = 0, refSize = 0;
  uint64_t count = 0, top = 0, table = 0;
  std::vector<uint64_t> offsets;
};

Layout layout(const std::vector<uint8_t>& b) {
  Layout l;
  if (b.size() < 40 || std::string(b.begin(), b.begin() + 8) != "bplist00") return l;
  const uint8_t* t = b.data() + b.size() - 32;
  EXPECT_EQ(hex(t, 6), "000000000000") << "unused trailer bytes";
  l.offsetSize = t[6];
  l.refSize = t[7];
  l.count = be(t + 8, 8);
  l.top = be(t + 16, 8);
  l.table = be(t + 24, 8);
  l.objects = hex(b.data() + 8, l.table - 8);
  for (uint64_t i = 0; i < l.count; ++i) l.offsets.push_back(be(b.data() + l.table + i * l.offsetSize, l.offsetSize));
  EXPECT_EQ(l.table + l.count * l.offsetSize + 32, b.size()) << "offset table and trailer fill the end";
  return l;
}

TEST(PlistBinaryBytes, EachKindIsWrittenInItsShortestForm) {
  struct Case {
    const char* name;
    Value value;
    std::string objects;
  };
  const Case cases[] = {
      {"zero", Value(0), "1000"},
      {"one byte", Value(255), "10ff"},
      {"two bytes", Value(256), "110100"},
      {"four bytes", Value::int64(65536), "1200010000"},
      {"eight bytes", Value::int64(5000000000), "13000000012a05f200"},
      {"negative in eight", Value(-1), "13ffffffffffffffff"},
      {"double", Value(0.5), "233fe0000000000000"},
      {"float in four", Value::float32(0.5f), "223f000000"},
      {"true", Value(true), "09"},
      {"false", Value(false), "08"},
      {"date since 2001", Value(fnd::Date::fromReference2001(1.5)), "333ff8000000000000"},
      {"ascii", Value("abc"), "53616263"},
      {"empty text", Value(""), "50"},
      {"latin text in utf-16", Value("\xc3\xa9"), "6100e9"},
      {"astral text as a surrogate pair", Value("\xf0\x9f\x90\xb0"), "62d83ddc30"},
      {"fifteen characters take a length object", Value(std::string(15, 'a')), "5f100f" + repeated("61", 15)},
      {"data", Value(fnd::Data{0x00, 0xff}), "4200ff"},
      {"equal items written once", Value::array({7, 7}), "a201011007"},
      {"keys before values", Value::dict({{"k", 1}}), "d10102516b1001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layout l = layout(plist::writeBinary(c.value));
    EXPECT_EQ(l.objects, c.objects);
    EXPECT_EQ(l.top, 0u);
    EXPECT_EQ(l.offsetSize, 1);
    EXPECT_EQ(l.refSize, 1);
    ASSERT_FALSE(l.offsets.empty());
    EXPECT_EQ(l.offsets[0], 8u) << "the top object comes first";
  }
}

TEST(PlistBinaryBytes, ReferencesAndOffsetsWidenWithTheFile) {
  // 300 different numbers: more than 255 objects, so references take two bytes; the objects
  // run past 255 bytes, so offsets take two as well.
  fnd::Array items;
  for (int i = 0; i < 300; ++i) items.push_back(Value(1000 + i));
  auto bytes = plist::writeBinary(Value(std::move(items)));
  Layout l = layout(bytes);
  EXPECT_EQ(l.count, 301u);
  EXPECT_EQ(l.refSize, 2);
  EXPECT_EQ(l.offsetSize, 2);
  // An array of 300: its marker, a two-byte length object, then 300 two-byte references.
  EXPECT_EQ(l.objects.substr(0, 18), "af11012c0001000200");
  EXPECT_EQ(l.offsets[1], 8u + 4 + 600);
  EXPECT_EQ(l.objects.substr(2 * (4 + 600), 6), "1103e8") << "1000 in two bytes";
  for (size_t i = 1; i < l.offsets.size(); ++i) EXPECT_EQ(l.offsets[i], l.offsets[i - 1] + (i == 1 ? 604 : 3));
}

TEST(PlistBinaryBytes, AKeyedArchiveIsTheGeneralWritersBytes) {
  // The archiver writes its own tree, yet must give the bytes the general writer gives for the
  // same archive: texts of every kind, numbers of every width, a float, data and a reference.
  Value root = Value::dict({{"ascii", "farm"},
                            {"latin", "caf\xc3\xa9"},
                            {"rabbit", "\xf0\x9f\x90\xb0"},
                            {"long", std::string(40, 'x')},
                            {"small", 3},
                            {"wide", Value::int64(5000000000)},
                            {"negative", -7},
                            {"half", Value::float32(0.5f)},
                            {"tenth", 0.1},
                            {"yes", true},
                            {"data", Value(fnd::Data{1, 2, 3})},
                            {"list", Value::array({"farm", 3, Value::array({})})}});
  auto archive = fnd::KeyedArchiver::archivedDataWithRootObject(root);
  ASSERT_FALSE(archive.empty());
  auto tree = plist::parse(std::span<const uint8_t>(archive));
  ASSERT_TRUE(tree);
  EXPECT_EQ(plist::writeBinary(*tree), archive);
  Layout l = layout(archive);
  EXPECT_EQ(l.top, 0u);
  EXPECT_EQ(l.offsets.size(), l.count);
  EXPECT_EQ(l.objects.substr(0, 2), "d4") << "the archive's four top keys";
}

}  // namespace
