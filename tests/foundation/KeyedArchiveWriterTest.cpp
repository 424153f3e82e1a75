#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"
#include "foundation/Value.h"

using fnd::Codable;
using fnd::KeyedArchiver;
using fnd::KeyedUnarchiver;
using fnd::RefPtr;
using fnd::Value;

namespace {

// A program object with keyed members of every scalar kind, a '$' key and unkeyed members.
class Pouch : public Codable {
 public:
  std::string className() const override { return "WriterTestPouch"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeInt32("small", small);
    coder.encodeInt64("big", big);
    coder.encodeBool("open", open);
    coder.encodeDouble("weight", weight);
    coder.encodeObject("$label", label);
    coder.encodeObject(first);
    coder.encodeObject(second);
  }
  bool isEqual(const Codable& other) const override {
    auto* o = dynamic_cast<const Pouch*>(&other);
    return o && o->small == small && o->big == big && o->open == open && o->weight == weight && o->label == label &&
           o->first == first && o->second == second;
  }
  int32_t small = 0;
  int64_t big = 0;
  bool open = false;
  double weight = 0;
  Value label, first, second;
};

void registerPouch() {
  fnd::ClassRegistry::add("WriterTestPouch", [](KeyedUnarchiver& coder) -> RefPtr<Codable> {
    auto p = fnd::makeRef<Pouch>();
    p->small = coder.decodeInt32("small");
    p->big = coder.decodeInt64("big");
    p->open = coder.decodeBool("open");
    p->weight = coder.decodeDouble("weight");
    p->label = coder.decodeObject("$label");
    p->first = coder.decodeObject();
    p->second = coder.decodeObject();
    return p;
  });
}

Value pouch() {
  auto p = fnd::makeRef<Pouch>();
  p->small = -7;
  p->big = int64_t(1) << 40;
  p->open = true;
  p->weight = 2.25;
  p->label = "Möhre";
  p->first = Value::array({1, "two"});
  p->second = Value::dict({{"k", 3}});
  return Value(RefPtr<Codable>(p.get()));
}

struct Case {
  const char* name;
  Value root;
  // XML has one kind of real, so a 32-bit float comes back from the XML route as a 64-bit one and
  // only the property lists, not the bytes, can match.
  bool sameBytes = true;
};

std::vector<Case> cases() {
  Value shared = Value::array({"carrot", 5, Value::dict({{"deep", true}})});
  return {
      {"null", Value()},
      {"true", Value(true)},
      {"false", Value(false)},
      {"int32", Value::int32(-123456)},
      {"int64", Value::int64(int64_t(1) << 53)},
      {"negative int64", Value::int64(-(int64_t(1) << 40))},
      {"double", Value::real(3.141592653589793)},
      {"text", Value("hello")},
      {"empty text", Value("")},
      {"non-ASCII text", Value("Häschen 🐰 ñ")},
      {"data", Value(fnd::Data{0, 1, 2, 0xff, 0x80})},
      {"date", Value(fnd::Date::fromReference2001(509523358.5))},
      {"point", Value(fnd::Point{1.5, -2})},
      {"nested", Value::array({Value::array({}), Value::array({1, Value::array({"a", false})}),
                               Value::dict({{"x", Value::dict({{"y", Value::array({2.5})}})}})})},
      {"dollar keys", Value::dict({{"$class", "not a class"}, {"$$", 1}, {"plain", "$value"}, {"ü", 2}})},
      {"number keys", Value::dict({{1, "one"}, {2, "two"}})},
      {"shared sub-array", Value::array({shared, shared, Value::dict({{"again", shared}})})},
      {"repeated scalars", Value::array({"same", "same", 7, 7, true, true})},
      {"codable", pouch()},
      {"codables in a dict", Value::dict({{"a", pouch()}, {"b", Value::array({pouch(), 0.5})}})},
      {"float", Value::array({Value::float32(0.5f), Value::float32(-1.25f)}), false},
  };
}

// The same archive through the general route: the XML archive, read back as a property list and
// written with the general binary writer.
std::vector<uint8_t> generalBinary(const Value& root) {
  auto xml = KeyedArchiver::archivedDataWithRootObject(root, fnd::plist::Format::XML);
  if (xml.empty()) return {};
  std::string error;
  auto tree = fnd::plist::parse(std::span<const uint8_t>(xml), nullptr, &error);
  EXPECT_TRUE(tree) << error;
  return tree ? fnd::plist::writeBinary(*tree) : std::vector<uint8_t>{};
}

TEST(KeyedArchiveWriter, BinaryMatchesTheGeneralWriterAndDecodes) {
  registerPouch();
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    auto fast = KeyedArchiver::archivedDataWithRootObject(c.root);
    ASSERT_FALSE(fast.empty());
    auto general = generalBinary(c.root);
    ASSERT_FALSE(general.empty());
    if (c.sameBytes) EXPECT_EQ(fast, general);

    // Whatever the bytes, both are the same property list...
    auto fastTree = fnd::plist::parse(std::span<const uint8_t>(fast));
    auto generalTree = fnd::plist::parse(std::span<const uint8_t>(general));
    ASSERT_TRUE(fastTree);
    ASSERT_TRUE(generalTree);
    EXPECT_EQ(*fastTree, *generalTree);

    // ...and both decode to the root that went in.
    for (const auto* bytes : {&fast, &general}) {
      std::string error;
      auto back = KeyedUnarchiver::unarchiveObjectWithData(*bytes, &error);
      ASSERT_TRUE(back) << error;
      EXPECT_EQ(*back, c.root);
    }
  }
}

}  // namespace
