#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"
#include "foundation/Value.h"

using fnd::Array;
using fnd::Codable;
using fnd::Date;
using fnd::Dict;
using fnd::KeyedArchiver;
using fnd::KeyedUnarchiver;
using fnd::Point;
using fnd::RefPtr;
using fnd::Value;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::vector<uint8_t> fixture(const std::string& name) {
  return bytesOf(testsupport::readFile(testsupport::testData("keyed-archives/" + name)));
}

// The test class of the third-party fixtures.
class Foo : public Codable {
 public:
  std::string className() const override { return "crap.Foo"; }
  std::vector<std::string> classChain() const override { return {"crap.Foo", "NSCoder", "NSObject"}; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeObject("title", title);
    coder.encodeInt64("count", count);
  }
  Value title, stamp, categories, metadata, empty, recursive;
  int64_t count = 0;
  bool active = false;
  bool hasEmpty = false;
};

void registerFoo() {
  fnd::ClassRegistry::add("crap.Foo", [](KeyedUnarchiver& coder) -> RefPtr<Codable> {
    auto foo = fnd::makeRef<Foo>();
    foo->title = coder.decodeObject("title");
    foo->stamp = coder.decodeObject("stamp");
    foo->categories = coder.decodeObject("categories");
    foo->metadata = coder.decodeObject("metadata");
    foo->hasEmpty = coder.containsValue("empty");
    foo->empty = coder.decodeObject("empty");
    foo->recursive = coder.decodeObject("recursive");
    foo->count = coder.decodeInt64("count");
    foo->active = coder.decodeBool("active");
    return foo;
  });
}

Value hello() { return Value("Hello, World!"); }

std::vector<Value> appleExpected(const std::string& name) {
  Array primitives = {1, 1, 1.0, 1.5, Value(fnd::Data{'a', 's', 'd', 'f', 'a', 's', 'd', 'f', 'a', 'd', 's', 'f', 'a', 'd', 's', 'f'}),
                      true, hello(), hello(), hello(), false, false, 42};
  if (name == "onevalue") return {true};
  if (name == "dict") return {Value::dict({{"int", 1}, {"string", "string"}, {"array", Value::array({true, hello(), 42})}})};
  if (name == "nestedarrays") return {Value::array({Value::array({true}), Value::array({42, true, hello()})})};
  if (name == "arrays")
    return {Value(primitives), Value::array({true, hello(), 42}), Value::array({true}), Value::array({42, true, hello()})};
  return std::vector<Value>(primitives.begin(), primitives.end());
}

TEST(KeyedArchive, ReadsThePlatformsOwnArchives) {
  for (std::string name : {"onevalue", "dict", "nestedarrays", "arrays", "primitives"}) {
    for (std::string ext : {".bin", ".xml"}) {
      SCOPED_TRACE(name + ext);
      std::string error;
      auto coder = KeyedUnarchiver::open(fixture("apple/" + name + ext), &error);
      ASSERT_TRUE(coder) << error;
      auto expected = appleExpected(name);
      for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(coder->decodeObject(), expected[i]);
      }
      EXPECT_TRUE(coder->decodeObject().isNull());  // nothing after the last one
      EXPECT_FALSE(coder->failed()) << coder->error();
    }
  }
  // Kinds are kept: 1.0 is a real, 42 an integer, data is data.
  auto coder = KeyedUnarchiver::open(fixture("apple/primitives.bin"));
  ASSERT_TRUE(coder);
  EXPECT_TRUE(coder->decodeObject().isInteger());
  coder->decodeObject();
  EXPECT_TRUE(coder->decodeObject().isReal());
}

TEST(KeyedArchive, HostileFilesAreRefusedValidOnesDecode) {
  registerFoo();
  const std::set<std::string> valid = {"simple_archive.plist", "complex_archive.plist", "date_archive.plist",
                                       "data_archive.plist",   "null_archive.plist",    "empty_archive.plist",
                                       "nsmutabledata_archive.plist", "recursive_archive.plist"};
  size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::testData("keyed-archives/hostile"))) {
    std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++seen;
    auto bytes = fixture("hostile/" + name);
    std::string error;
    auto root = KeyedUnarchiver::unarchiveObjectWithData(bytes, &error);
    if (valid.count(name)) {
      EXPECT_TRUE(root) << error;
    } else {
      EXPECT_FALSE(root);
      EXPECT_FALSE(error.empty());
    }
    std::string dumpError;
    (void)KeyedUnarchiver::dump(bytes, &dumpError);  // never crashes
  }
  EXPECT_EQ(seen, 25u);

  auto simple = KeyedUnarchiver::unarchiveObjectWithData(fixture("hostile/simple_archive.plist"));
  ASSERT_TRUE(simple);
  Foo* foo = simple->objectAs<Foo>();
  ASSERT_NE(foo, nullptr);
  EXPECT_EQ(foo->title, Value("yo"));
  EXPECT_EQ(foo->count, 42);
  EXPECT_TRUE(foo->active);

  auto complex = KeyedUnarchiver::unarchiveObjectWithData(fixture("hostile/complex_archive.plist"));
  ASSERT_TRUE(complex);
  foo = complex->objectAs<Foo>();
  EXPECT_EQ(foo->categories, Value::array({"banana", "apple"}));
  EXPECT_EQ(foo->metadata, Value::dict({{"fruit", "kiwi"}, {"veg", "asparagus"}}));

  auto date = KeyedUnarchiver::unarchiveObjectWithData(fixture("hostile/date_archive.plist"));
  ASSERT_TRUE(date);
  EXPECT_EQ(date->objectAs<Foo>()->stamp, Value(Date::fromReference2001(509523358.684097)));

  auto data = KeyedUnarchiver::unarchiveObjectWithData(fixture("hostile/nsmutabledata_archive.plist"));
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, Value(fnd::Data{'h', 'e', 'l', 'l', 'o'}));

  auto null = KeyedUnarchiver::unarchiveObjectWithData(fixture("hostile/null_archive.plist"));
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->objectAs<Foo>()->hasEmpty);
  EXPECT_TRUE(null->objectAs<Foo>()->empty.isNull());

  auto nested = KeyedUnarchiver::unarchiveObjectWithData(fixture("hostile/recursive_archive.plist"));
  ASSERT_TRUE(nested);
  Foo* inner = nested->objectAs<Foo>()->recursive.objectAs<Foo>();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->title, Value("yo"));

  std::string error;
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(fixture("hostile/circular_archive.plist"), &error));
  EXPECT_NE(error.find("cycle"), std::string::npos) << error;
}

TEST(KeyedArchive, ClassesOutsideTheAllowListAreNotBuilt) {
  registerFoo();
  auto bytes = fixture("hostile/simple_archive.plist");
  KeyedUnarchiver::Options only;
  only.allowedClasses = std::vector<std::string>{"TileData"};
  std::string error;
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(bytes, only, &error));
  EXPECT_NE(error.find("not allowed"), std::string::npos) << error;

  auto coder = KeyedUnarchiver::open(bytes);
  ASSERT_TRUE(coder);
  EXPECT_TRUE(coder->decodeObjectOfClasses("root", {"UserData"}).isNull());
  EXPECT_TRUE(coder->failed());
  auto again = KeyedUnarchiver::open(bytes);
  EXPECT_NE(again->decodeObjectOfClasses("root", {"crap.Foo"}).objectAs<Foo>(), nullptr);

  // A class nobody registered is refused even when listed.
  KeyedArchiver writer;
  class Stranger : public Codable {
   public:
    std::string className() const override { return "NSTask"; }
    void encodeWithCoder(KeyedArchiver&) const override {}
  };
  writer.encodeObject("root", Value(fnd::makeRef<Stranger>()));
  auto strange = writer.finish();
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(strange, &error));
  EXPECT_NE(error.find("NSTask"), std::string::npos);
}

// A small record like the farm's tiles.
class Tile : public Codable {
 public:
  std::string className() const override { return "TileData"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeInt32("gid", gid);
    coder.encodeInt32("size", size);
    if (time) coder.encodeObject("time", Value(*time));
    coder.encodeBool("flip_flag", flip);
  }
  int32_t gid = 0, size = 0;
  std::optional<Date> time;
  bool flip = false;
};

void registerTile() {
  fnd::ClassRegistry::add("TileData", [](KeyedUnarchiver& coder) -> RefPtr<Codable> {
    auto t = fnd::makeRef<Tile>();
    t->gid = coder.decodeInt32("gid");
    t->size = coder.decodeInt32("size");
    Value time = coder.decodeObject("time");
    if (time.isDate()) t->time = *time.date();
    t->flip = coder.decodeBool("flip_flag");
    return t;
  });
}

TEST(KeyedArchive, RoundTripOfEveryKind) {
  registerTile();
  auto tile = fnd::makeRef<Tile>();
  tile->gid = 8;
  tile->size = 22;
  tile->time = Date::fromReference2001(4.5e8);
  tile->flip = true;
  Dict tiles;
  tiles["4041"] = Value(tile);
  Dict numberKeys;
  numberKeys[Value(3)] = true;
  numberKeys[Value(0)] = Value(Point{12, 40.5});
  Value root = Value::dict({{"tiles", Value(tiles)},
                            {"animationdeco", Value::array({"101", "205"})},
                            {"appversion", "1.5"},
                            {"flags", Value(numberKeys)},
                            {"n", Value::int64(-5000000000LL)},
                            {"r", 0.25},
                            {"bytes", Value(fnd::Data{1, 2, 3})},
                            {"none", Value()}});
  for (auto format : {fnd::plist::Format::Binary, fnd::plist::Format::XML}) {
    auto bytes = KeyedArchiver::archivedDataWithRootObject(root, format);
    ASSERT_FALSE(bytes.empty());
    std::string error;
    auto back = KeyedUnarchiver::unarchiveObjectWithData(bytes, &error);
    ASSERT_TRUE(back) << error;
    Tile* t = back->get("tiles").get("4041").objectAs<Tile>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->gid, 8);
    EXPECT_EQ(t->size, 22);
    EXPECT_EQ(t->time->sinceReference2001(), 4.5e8);
    EXPECT_TRUE(t->flip);
    EXPECT_EQ(back->get("animationdeco"), Value::array({"101", "205"}));
    EXPECT_EQ(back->get("flags").get(Value(3)), Value(true));
    EXPECT_EQ(back->get("flags").get(Value(0)), Value(Point{12, 40.5}));
    EXPECT_TRUE(back->get("flags").dict()->keys()[0].isInteger());
    EXPECT_EQ(back->get("n"), Value::int64(-5000000000LL));
    EXPECT_EQ(back->get("r"), Value(0.25));
    EXPECT_EQ(back->get("bytes"), Value(fnd::Data{1, 2, 3}));
    EXPECT_TRUE(back->get("none").isNull());
    EXPECT_TRUE(back->dict()->contains("none"));
  }
}

TEST(KeyedArchive, ScalarKeysAndEscapes) {
  KeyedArchiver w;
  w.encodeInt32("i", -7);
  w.encodeInt64("Lv", 0x100000005LL);
  w.encodeBool("b", true);
  w.encodeFloat("f", 1.5f);
  w.encodeDouble("d", 12345.0);
  w.encodeObject("$odd", "dollar");
  w.encodeObject("total_harvest_sec ", Value::int64(7));
  w.encodeObject(Value("first"));
  w.encodeObject(Value("second"));
  auto bytes = w.finish();
  ASSERT_FALSE(bytes.empty());
  auto r = KeyedUnarchiver::open(bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->decodeInt32("i"), -7);
  EXPECT_EQ(r->decodeInt64("Lv"), 0x100000005LL);
  EXPECT_EQ(r->decodeInt32("Lv"), 5);  // low 32 bits
  EXPECT_TRUE(r->decodeBool("b"));
  EXPECT_EQ(r->decodeFloat("f"), 1.5f);
  EXPECT_EQ(r->decodeDouble("d"), 12345.0);
  EXPECT_EQ(static_cast<int>(r->decodeDouble("d")), 12345);
  EXPECT_EQ(r->decodeObject("$odd"), Value("dollar"));
  EXPECT_EQ(r->decodeObject("total_harvest_sec "), Value(7));
  EXPECT_TRUE(r->decodeObject("total_harvest_sec").isNull());
  EXPECT_EQ(r->decodeObject(), Value("first"));
  EXPECT_EQ(r->decodeObject(), Value("second"));
  EXPECT_FALSE(r->containsValue("missing"));
  EXPECT_EQ(r->decodeInt32("missing"), 0);
  EXPECT_FALSE(r->decodeBool("missing"));
  EXPECT_TRUE(r->decodeObject("missing").isNull());
  EXPECT_EQ(r->decodeInt32("$odd"), 0);  // an object where a number was expected
  EXPECT_FALSE(r->failed());
  // The unkeyed objects and the escaped key as stored.
  auto raw = fnd::plist::parse(bytes);
  ASSERT_TRUE(raw);
  const Value& top = raw->get("$top");
  EXPECT_TRUE(top.dict()->contains("$0"));
  EXPECT_TRUE(top.dict()->contains("$1"));
  EXPECT_TRUE(top.dict()->contains("$$odd"));
}

// Archives built by hand to attack the reader.
std::vector<uint8_t> rawArchive(Array objects, Dict top) {
  return fnd::plist::writeBinary(Value::dict({{"$version", 100000},
                                              {"$archiver", "NSKeyedArchiver"},
                                              {"$top", Value(std::move(top))},
                                              {"$objects", Value(std::move(objects))}}));
}

TEST(KeyedArchive, BoundsOnHostileGraphs) {
  using fnd::plist::makeUid;
  Value arrayClass = Value::dict({{"$classname", "NSArray"}, {"$classes", Value::array({"NSArray", "NSObject"})}});
  std::string error;
  {
    // 2000 arrays each holding the next.
    Array objects{"$null", arrayClass};
    for (int i = 0; i < 2000; ++i)
      objects.push_back(Value::dict({{"NS.objects", Value::array({makeUid(i + 3)})}, {"$class", makeUid(1)}}));
    objects.push_back("leaf");
    Dict top;
    top["root"] = makeUid(2);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(rawArchive(objects, top), &error));
    EXPECT_NE(error.find("too deep"), std::string::npos) << error;
  }
  {
    // 40 arrays each holding the next twice: 2^40 elements when walked.
    Array objects{"$null", arrayClass};
    for (int i = 0; i < 40; ++i)
      objects.push_back(Value::dict({{"NS.objects", Value::array({makeUid(i + 3), makeUid(i + 3)})}, {"$class", makeUid(1)}}));
    objects.push_back("leaf");
    Dict top;
    top["root"] = makeUid(2);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(rawArchive(objects, top), &error));
    EXPECT_NE(error.find("size limit"), std::string::npos) << error;
  }
  {
    // One 100 KB text referenced 1000 times: 100 MB when walked.
    Array refs;
    for (int i = 0; i < 1000; ++i) refs.push_back(makeUid(3));
    Array objects{"$null", arrayClass, Value::dict({{"NS.objects", Value(refs)}, {"$class", makeUid(1)}}),
                  Value(std::string(100000, 't'))};
    Dict top;
    top["root"] = makeUid(2);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(rawArchive(objects, top), &error));
    EXPECT_NE(error.find("size limit"), std::string::npos) << error;
    refs.resize(100);  // 10 MB is fine
    objects[2] = Value::dict({{"NS.objects", Value(refs)}, {"$class", makeUid(1)}});
    auto ok = KeyedUnarchiver::unarchiveObjectWithData(rawArchive(objects, top), &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->count(), 100u);
  }
  {
    // References out of range, to the class table as an object, and a class that is a string.
    Array objects{"$null", arrayClass, Value::dict({{"NS.objects", Value::array({makeUid(99)})}, {"$class", makeUid(1)}}),
                  Value::dict({{"$class", makeUid(4)}}), "NSArray", Value::dict({{"$class", makeUid(0)}})};
    for (int root : {2, 3, 5, 1000}) {
      Dict top;
      top["root"] = makeUid(root);
      EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(rawArchive(objects, top), &error)) << root;
    }
  }
  {
    // A dictionary whose key is an array, and unequal key and value counts.
    Value dictClass = Value::dict({{"$classname", "NSDictionary"}});
    Array objects{"$null", dictClass, arrayClass,
                  Value::dict({{"NS.keys", Value::array({makeUid(4)})}, {"NS.objects", Value::array({makeUid(5)})}, {"$class", makeUid(1)}}),
                  Value::dict({{"NS.objects", Value::array({})}, {"$class", makeUid(2)}}), "v",
                  Value::dict({{"NS.keys", Value::array({makeUid(5)})}, {"NS.objects", Value::array({})}, {"$class", makeUid(1)}})};
    for (int root : {3, 6}) {
      Dict top;
      top["root"] = makeUid(root);
      EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(rawArchive(objects, top), &error)) << root;
    }
  }
  // Not an archive at all.
  EXPECT_FALSE(KeyedUnarchiver::open(bytesOf("garbage"), &error));
  EXPECT_FALSE(KeyedUnarchiver::open(fnd::plist::writeBinary(Value::array({1})), &error));
}

std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    std::string cmd = std::string(p) + " -c 'import plistlib' 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) return p;
  }
  return "";
}

// The size of an entry is read from the archive without building the entry, and the entry still
// decodes afterwards.
TEST(KeyedArchive, SizesAreReadWithoutDecoding) {
  KeyedArchiver a;
  a.encodeObject("ascii", Value("hello"));
  a.encodeObject("utf16", Value("h\xc3\xa9llo"));  // stored as UTF-16 units
  a.encodeObject("list", Value::array({1, 2, 3}));
  Dict map;
  map.set("x", 1);
  map.set("y", 2);
  a.encodeObject("map", Value(map));
  a.encodeObject("data", Value(fnd::Data{1, 2, 3, 4}));
  a.encodeObject("none", Value());
  a.encodeInt32("number", 7);
  const auto bytes = a.finish();
  auto u = KeyedUnarchiver::open(bytes);
  ASSERT_TRUE(u);
  struct Case {
    const char* key;
    std::optional<uint64_t> size;
  };
  const Case cases[] = {{"ascii", 5}, {"utf16", 5}, {"list", 3}, {"map", 2}, {"data", 4},
                        {"none", std::nullopt}, {"number", std::nullopt}, {"absent", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(u->sizeOf(c.key), c.size) << c.key;
  EXPECT_EQ(u->decodeObject("list").count(), 3u);
  EXPECT_FALSE(u->failed());
}

TEST(KeyedArchive, PythonReadsOurArchives) {
  std::string py = python();
  ASSERT_FALSE(py.empty()) << "python3 is needed for this check";
  registerTile();
  auto tile = fnd::makeRef<Tile>();
  tile->gid = 9;
  Dict tiles;
  tiles["81"] = Value(tile);
  Value root = Value::dict({{"tiles", Value(tiles)}, {"appversion", "1.5"}, {"when", Value(Date::fromUnix(1700000000))}});
  testsupport::ScratchDir dir;
  auto bytes = KeyedArchiver::archivedDataWithRootObject(root);
  testsupport::writeFile(dir / "a.plist", std::string(bytes.begin(), bytes.end()));
  testsupport::writeFile(dir / "check.py", R"(
import plistlib, sys
p = plistlib.load(open(sys.argv[1], 'rb'))
assert p['$archiver'] == 'NSKeyedArchiver', p
assert p['$version'] == 100000
o = p['$objects']
assert o[0] == '$null'
root = o[p['$top']['root'].data]
def cls(obj): return o[obj['$class'].data]
assert cls(root)['$classname'] == 'NSMutableDictionary'
assert cls(root)['$classes'] == ['NSMutableDictionary', 'NSDictionary', 'NSObject']
keys = [o[k.data] for k in root['NS.keys']]
assert keys == ['tiles', 'appversion', 'when'], keys
vals = [o[v.data] for v in root['NS.objects']]
assert vals[1] == '1.5'
assert cls(vals[2])['$classname'] == 'NSDate' and vals[2]['NS.time'] == 1700000000 - 978307200
tiles = vals[0]
assert [o[k.data] for k in tiles['NS.keys']] == ['81']
tile = o[tiles['NS.objects'][0].data]
assert cls(tile)['$classname'] == 'TileData' and cls(tile)['$classes'] == ['TileData', 'NSObject']
assert tile['gid'] == 9 and tile['flip_flag'] is False and 'time' not in tile
for obj in o:
    if isinstance(obj, dict) and '$class' in obj: assert isinstance(obj['$class'], plistlib.UID)
print('ok')
)");
  std::string cmd = py + " " + (dir / "check.py").string() + " " + (dir / "a.plist").string();
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

namespace {
// A record that reads far more keys than it wrote, as a record reading an older save does.
class Sparse : public Codable {
 public:
  std::string className() const override { return "SparseRecord"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeObject("name", "n");
    coder.encodeObject("list", Value::array({1, 2, 3}));
  }
  int found = 0;
};

TEST(KeyedArchive, ManyAbsentKeysInOneObject) {
  fnd::ClassRegistry::add("SparseRecord", [](KeyedUnarchiver& coder) -> RefPtr<Codable> {
    auto r = fnd::makeRef<Sparse>();
    for (int i = 0; i < 200; ++i) {
      if (!coder.decodeObject("missing" + std::to_string(i)).isNull()) return nullptr;
      if (!coder.decodeObject("list").isNull()) ++r->found;
    }
    if (coder.decodeObject("name").isNull()) return nullptr;
    return r;
  });
  std::string error;
  auto back = KeyedUnarchiver::unarchiveObjectWithData(
      KeyedArchiver::archivedDataWithRootObject(Value(fnd::makeRef<Sparse>())), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->objectAs<Sparse>()->found, 200);
}
}  // namespace
