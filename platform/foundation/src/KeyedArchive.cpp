#include "foundation/KeyedArchive.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include "BinaryOut.h"
#include "KeyedArchiveInternal.h"
#include "PlistInternal.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace fnd {

using keyed::pointText;
using keyed::storedKey;

namespace {

constexpr const char* kArchiver = "NSKeyedArchiver";
constexpr int64_t kVersion = 100000;
// Deepest nesting the archiver writes.
constexpr size_t kMaxEncodeDepth = 512;

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, ClassRegistry::Factory> factories;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ClassRegistry

void ClassRegistry::add(std::string name, Factory factory) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().factories[std::move(name)] = std::move(factory);
}

bool ClassRegistry::contains(std::string_view name) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  return registry().factories.count(std::string(name)) != 0;
}

ClassRegistry::Factory ClassRegistry::find(std::string_view name) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto it = registry().factories.find(std::string(name));
  return it == registry().factories.end() ? Factory() : it->second;
}

// ---------------------------------------------------------------------------------------------
// KeyedArchiver

namespace {

// The keys of an archive's objects, each text held once and named by a number: objects share a
// few keys, and comparing and uniquing numbers is cheaper than texts. Keys given as the same
// literal (the usual case) are found by their address, checked against the text.
class KeyTable {
 public:
  uint32_t id(std::string_view key) {
    Slot& slot = slots_[(reinterpret_cast<uintptr_t>(key.data()) >> 3 ^ key.size() * 31) % kSlots];
    if (slot.data == key.data() && slot.size == key.size() && texts_[slot.id] == key) return slot.id;
    auto [it, inserted] = ids_.try_emplace(std::string(key), static_cast<uint32_t>(texts_.size()));
    if (inserted) texts_.push_back(it->first);
    slot = Slot{key.data(), key.size(), it->second};
    return it->second;
  }
  const std::string& text(uint32_t id) const { return texts_[id]; }
  size_t size() const { return texts_.size(); }

 private:
  static constexpr size_t kSlots = 256;
  struct Slot {
    const char* data = nullptr;
    size_t size = 0;
    uint32_t id = 0;
  };
  std::vector<std::string> texts_;
  std::unordered_map<std::string, uint32_t> ids_;
  std::array<Slot, kSlots> slots_{};
};

// One entry of the archive as the archiver builds it: a small tree that is written straight to
// the binary property list (and turned into a Value tree only for XML).
struct Node {
  enum Kind : uint8_t { Bool, Int, Real, Float, Text, Bytes, Uid, List, Map };
  Kind kind = Int;
  bool wide = false;
  int64_t i = 0;
  double d = 0;
  // Texts, data and collections keep their contents apart, so the many number and reference
  // entries stay small.
  struct Contents {
    std::string s;               // a text, or the bytes of data
    std::vector<Node> items;     // list elements, or map values
    std::vector<uint32_t> keys;  // map keys, by their number in the archive's KeyTable
  };
  std::unique_ptr<Contents> contents;
  // A map whose keys and values lie in the archive's FieldArena (the fields of the archive's
  // objects, which would otherwise each take allocations of their own): i holds the first entry,
  // d the count.
  bool flat = false;

  Contents& c() {
    if (!contents) contents = std::make_unique<Contents>();
    return *contents;
  }
  const Contents& c() const {
    static const Contents none;
    return contents ? *contents : none;
  }
  std::string& s() { return c().s; }
  const std::string& s() const { return c().s; }
  std::vector<Node>& items() { return c().items; }
  const std::vector<Node>& items() const { return c().items; }
  std::vector<uint32_t>& keys() { return c().keys; }
  const std::vector<uint32_t>& keys() const { return c().keys; }

  static Node uid(uint64_t u) {
    Node n;
    n.kind = Uid;
    n.i = static_cast<int64_t>(u);
    return n;
  }
  static Node integer(int64_t v, bool wide) {
    Node n;
    n.kind = Int;
    n.i = v;
    n.wide = wide;
    return n;
  }
  static Node real(double v, bool isFloat) {
    Node n;
    n.kind = isFloat ? Float : Real;
    n.d = v;
    return n;
  }
  static Node text(std::string v) {
    Node n;
    n.kind = Text;
    n.s() = std::move(v);
    return n;
  }
  static Node map() {
    Node n;
    n.kind = Map;
    return n;
  }
  static Node list() {
    Node n;
    n.kind = List;
    return n;
  }
  // A scalar value stored inline (text, number, bool or data).
  static Node scalar(const Value& v) {
    switch (v.kind()) {
      case Value::Kind::Bool: {
        Node n;
        n.kind = Bool;
        n.i = v.boolValue();
        return n;
      }
      case Value::Kind::Integer: return integer(v.longLongValue(), v.isWide());
      case Value::Kind::Real: return real(v.doubleValue(), v.isFloat());
      case Value::Kind::String: return text(*v.string());
      case Value::Kind::Data: {
        Node n;
        n.kind = Bytes;
        n.s().assign(v.data()->begin(), v.data()->end());
        return n;
      }
      default: return Node();
    }
  }
  // Adds a map entry; a key already present keeps its place and takes the new value.
  void set(uint32_t key, Node value) {
    std::vector<uint32_t>& ks = keys();
    std::vector<Node>& vs = items();
    for (size_t k = 0; k < ks.size(); ++k)
      if (ks[k] == key) {
        vs[k] = std::move(value);
        return;
      }
    ks.push_back(key);
    vs.push_back(std::move(value));
  }

  Value toValue(const KeyTable& table) const {
    switch (kind) {
      case Bool: return Value(i != 0);
      case Int: return wide ? Value::int64(i) : Value::int32(static_cast<int32_t>(i));
      case Real: return Value(d);
      case Float: return Value(static_cast<float>(d));
      case Text: return Value(s());
      case Bytes: return Value(Data(s().begin(), s().end()));
      case Uid: return plist::makeUid(static_cast<uint64_t>(i));
      case List: {
        Array a;
        a.reserve(items().size());
        for (const Node& n : items()) a.push_back(n.toValue(table));
        return Value(std::move(a));
      }
      case Map: {
        Dict m;
        m.reserve(items().size());
        for (size_t k = 0; k < items().size(); ++k) m.set(table.text(keys()[k]), items()[k].toValue(table));
        return Value(std::move(m));
      }
    }
    return Value();
  }
};

// The keys and values of the archive's flat maps, one after another.
struct FieldArena {
  std::vector<uint32_t> keys;
  std::vector<Node> items;

  Node add(std::vector<uint32_t>& k, std::vector<Node>& v) {
    Node n = Node::map();
    n.flat = true;
    n.i = static_cast<int64_t>(keys.size());
    n.d = static_cast<double>(k.size());
    keys.insert(keys.end(), k.begin(), k.end());
    items.insert(items.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    return n;
  }
};

// The keys and values of a map node, wherever they are kept.
struct MapView {
  std::span<const uint32_t> keys;
  std::span<const Node> items;
  MapView(const Node& n, const FieldArena& arena) {
    if (n.flat) {
      const size_t first = static_cast<size_t>(n.i), count = static_cast<size_t>(n.d);
      keys = std::span<const uint32_t>(arena.keys.data() + first, count);
      items = std::span<const Node>(arena.items.data() + first, count);
    } else {
      keys = n.keys();
      items = n.items();
    }
  }
};

Value toValue(const Node& n, const KeyTable& table, const FieldArena& arena) {
  if (n.kind == Node::List) {
    Array a;
    a.reserve(n.items().size());
    for (const Node& item : n.items()) a.push_back(toValue(item, table, arena));
    return Value(std::move(a));
  }
  if (n.kind == Node::Map) {
    MapView m(n, arena);
    Dict d;
    d.reserve(m.items.size());
    for (size_t k = 0; k < m.items.size(); ++k) d.set(table.text(m.keys[k]), toValue(m.items[k], table, arena));
    return Value(std::move(d));
  }
  return n.toValue(table);
}

// A map to object numbers with open addressing, for the archive's uniquing tables: tens of
// thousands of entries per save, made and dropped at once, so no allocation per entry.
template <typename K, typename Hash>
class NumberMap {
 public:
  void reserve(size_t n) {
    size_t want = 16;
    while (want < n * 2) want <<= 1;
    if (want > slots_.size()) rehash(want);
  }
  uint64_t* find(const K& key) {
    if (slots_.empty()) return nullptr;
    for (size_t i = index(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  // The entry for the key, made with `value` when missing; true when it was made.
  std::pair<uint64_t*, bool> tryEmplace(const K& key, uint64_t value) {
    if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    for (size_t i = index(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = Slot{key, value, true};
        ++size_;
        return {&s.value, true};
      }
      if (s.key == key) return {&s.value, false};
    }
  }

 private:
  struct Slot {
    K key{};
    uint64_t value = 0;
    bool used = false;
  };
  size_t index(const K& key) const { return (Hash()(key) * 0x9E3779B97F4A7C15ull >> 20) & mask_; }
  void rehash(size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    size_ = 0;
    for (const Slot& s : old)
      if (s.used) tryEmplace(s.key, s.value);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
};

struct PointerHash {
  size_t operator()(const void* p) const { return std::hash<uintptr_t>()(reinterpret_cast<uintptr_t>(p) >> 4); }
};
using TextNumbers = NumberMap<std::string_view, std::hash<std::string_view>>;
using ScalarNumbers = NumberMap<plist::detail::ScalarKey, plist::detail::ScalarKeyHash>;
using IdentityNumbers = NumberMap<const void*, PointerHash>;

// The binary property-list form of a Node tree, numbered and uniqued exactly as the general
// writer numbers the equivalent Value tree: depth first with the top object first, equal texts
// (keys and values alike), numbers and references written once. The bytes of each object come
// from BinaryOut, the encoder of the general writer.
class NodeWriter {
 public:
  NodeWriter(const KeyTable& keys, const FieldArena& arena) : keys_(keys), arena_(arena), keyObjects_(keys.size(), kNone) {}
  // `objects` is the number of archive objects, to size the tables.
  std::vector<uint8_t> run(const Node& root, size_t objects) {
    objects_.reserve(objects * 2 + 16);
    refs_.reserve(objects * 6 + 16);
    uidObjects_.assign(objects + 1, kNone);
    smallInts_.assign(kSmallInts, kNone);
    texts_.reserve(objects / 4 + 16);
    scalars_.reserve(objects / 4 + 16);
    index(root);
    const uint64_t count = objects_.size();
    // Most objects are a marker and a few bytes, plus their offset and the references to them.
    plist::detail::BinaryOut out(count, count * 12 + refs_.size() * plist::detail::BinaryOut::bytesFor(count) + 64);
    for (const Obj& o : objects_) write(o, out);
    return out.finish();
  }

 private:
  struct Obj {
    const Node* node;             // null for a key text
    const std::string* text;      // the text of a key or a text node
    uint32_t firstRef = 0;        // children in refs_: list items, or keys then values
    uint32_t refCount = 0;
  };

  uint64_t textObject(const std::string& text, const Node* node) {
    auto [number, inserted] = texts_.tryEmplace(std::string_view(text), objects_.size());
    if (!inserted) return *number;
    objects_.push_back(Obj{node, &text});
    return *number;
  }

  uint64_t scalarObject(const Node& n, plist::detail::ScalarKey key) {
    auto [number, inserted] = scalars_.tryEmplace(key, objects_.size());
    if (inserted) objects_.push_back(Obj{&n, nullptr});
    return *number;
  }

  uint64_t index(const Node& n) {
    switch (n.kind) {
      case Node::Text: return textObject(n.s(), &n);
      case Node::Bool: return scalarObject(n, {'b', n.i ? 1u : 0u});
      case Node::Int: {
        // Small counts and coordinates fill most fields: a table spares them the hash.
        if (n.i < 0 || n.i >= static_cast<int64_t>(kSmallInts)) return scalarObject(n, {'i', static_cast<uint64_t>(n.i)});
        uint64_t& slot = smallInts_[static_cast<size_t>(n.i)];
        if (slot == kNone) {
          slot = objects_.size();
          objects_.push_back(Obj{&n, nullptr});
        }
        return slot;
      }
      case Node::Real:
      case Node::Float: {
        uint64_t bits;
        std::memcpy(&bits, &n.d, 8);
        return scalarObject(n, {n.kind == Node::Float ? 'f' : 'r', bits});
      }
      case Node::Uid: {
        // References are dense, so they are uniqued by a table rather than a hash.
        auto u = static_cast<uint64_t>(n.i);
        if (u >= uidObjects_.size()) return scalarObject(n, {'u', u});
        if (uidObjects_[u] == kNone) {
          uidObjects_[u] = objects_.size();
          objects_.push_back(Obj{&n, nullptr});
        }
        return uidObjects_[u];
      }
      case Node::Bytes: {
        objects_.push_back(Obj{&n, nullptr});
        return objects_.size() - 1;
      }
      case Node::List:
      case Node::Map: break;
    }
    uint64_t self = objects_.size();
    objects_.push_back(Obj{&n, nullptr});
    size_t first = refs_.size();
    std::span<const uint32_t> keys;
    std::span<const Node> items = n.items();
    if (n.kind == Node::Map) {
      MapView m(n, arena_);
      keys = m.keys;
      items = m.items;
    }
    size_t count = keys.size() + items.size();
    refs_.resize(first + count);
    size_t r = first;
    for (uint32_t k : keys) {
      uint64_t& object = keyObjects_[k];
      if (object == kNone) object = textObject(keys_.text(k), nullptr);
      refs_[r++] = static_cast<uint32_t>(object);
    }
    for (const Node& item : items) {
      uint64_t child = index(item);
      refs_[r++] = static_cast<uint32_t>(child);
    }
    objects_[self].firstRef = static_cast<uint32_t>(first);
    objects_[self].refCount = static_cast<uint32_t>(count);
    return self;
  }

  void write(const Obj& o, plist::detail::BinaryOut& out) const {
    if (o.text) return out.text(*o.text);
    const Node& n = *o.node;
    switch (n.kind) {
      case Node::Bool: return out.boolean(n.i != 0);
      case Node::Int: return out.integer(n.i);
      case Node::Float: return out.real32(static_cast<float>(n.d));
      case Node::Real: return out.real(n.d);
      case Node::Uid: return out.uid(static_cast<uint64_t>(n.i));
      case Node::Bytes: return out.data(n.s().data(), n.s().size());
      case Node::List:
      case Node::Map:
        if (n.kind == Node::List) return out.array(refs_.data() + o.firstRef, o.refCount);
        return out.dict(refs_.data() + o.firstRef, o.refCount / 2);
      case Node::Text: return;
    }
  }

  static constexpr uint64_t kNone = ~uint64_t{0};
  const KeyTable& keys_;
  const FieldArena& arena_;
  std::vector<uint64_t> keyObjects_;  // the text object of each key, once written
  std::vector<Obj> objects_;
  std::vector<uint32_t> refs_;  // object numbers; an archive never holds 2^32 objects
  std::vector<uint64_t> uidObjects_;
  static constexpr size_t kSmallInts = 1024;
  std::vector<uint64_t> smallInts_;
  TextNumbers texts_;
  ScalarNumbers scalars_;
};

}  // namespace

struct KeyedArchiver::Impl {
  struct Scope {
    Node fields = Node::map();
    size_t unkeyed = 0;
    std::unordered_map<uint32_t, size_t> index;  // key positions, once the object has many keys
  };
  // Objects with more keys than this find an existing key through `index`.
  static constexpr size_t kLinearKeys = 16;
  KeyTable keys;
  FieldArena arena;
  // The archive's own keys.
  const uint32_t kClassname = keys.id("$classname"), kClasses = keys.id("$classes"), kClass = keys.id("$class"),
                 kTime = keys.id("NS.time"), kSpecial = keys.id("NS.special"), kPointval = keys.id("NS.pointval"),
                 kObjects = keys.id("NS.objects"), kKeys = keys.id("NS.keys"), kVersionKey = keys.id("$version"),
                 kArchiverKey = keys.id("$archiver"), kTopKey = keys.id("$top"), kObjectsKey = keys.id("$objects");
  std::vector<Node> objects = [] {
    std::vector<Node> o;
    o.push_back(Node::text("$null"));
    return o;
  }();
  // The top, then one scope per object being encoded: the first `open` are in use. Their
  // buffers are kept from object to object so fields do not regrow for each one.
  std::vector<Scope> scopes = [] {
    std::vector<Scope> s(1);
    return s;
  }();
  size_t open = 1;
  ScalarNumbers scalarUids;  // numbers, dates
  // Texts already written, keyed by the text of their own object (which does not move).
  TextNumbers textUids;
  std::unordered_map<std::string, uint64_t> pointUids;
  IdentityNumbers identityUids;  // collections and objects
  std::unordered_map<std::string, uint64_t> classUids;
  std::vector<Value> retained;  // keeps encoded collections alive so their addresses stay unique
  std::string error;
  size_t depth = 0;

  void fail(std::string reason) {
    if (error.empty()) {
      error = std::move(reason);
      logError("archive", "cannot encode: ", error);
    }
  }

  uint64_t append(Node n) {
    objects.push_back(std::move(n));
    return objects.size() - 1;
  }

  // The class description of `name`; `chain` gives its class names (from the class itself up)
  // and is asked only the first time.
  template <typename Chain>
  uint64_t classUid(const std::string& name, Chain&& chain) {
    auto it = classUids.find(name);
    if (it != classUids.end()) return it->second;
    Node classes = Node::list();
    for (const auto& c : chain()) classes.items().push_back(Node::text(std::string(c)));
    Node d = Node::map();
    d.set(kClassname, Node::text(name));
    d.set(kClasses, std::move(classes));
    uint64_t uid = append(std::move(d));
    classUids.emplace(name, uid);
    return uid;
  }
  uint64_t classUid(const std::string& name, std::initializer_list<const char*> chain) {
    return classUid(name, [&] { return std::vector<std::string>(chain.begin(), chain.end()); });
  }

  uint64_t uniqueScalar(const Value& v) {
    auto [number, inserted] = scalarUids.tryEmplace(plist::detail::scalarKey(v), objects.size());
    if (inserted) objects.push_back(Node::scalar(v));
    return *number;
  }

  uint64_t uniqueText(const std::string& text) {
    if (uint64_t* number = textUids.find(std::string_view(text))) return *number;
    const uint64_t uid = objects.size();
    objects.push_back(Node::text(text));
    textUids.tryEmplace(std::string_view(objects.back().s()), uid);
    return uid;
  }

  // A collection, written once however often it appears (by its address). `holder` is the value
  // holding it, kept until the archive is finished so that no other collection can take its
  // address meanwhile; none for one the caller keeps alive.
  // The entry of a collection (by its address): `fresh` false with its number when it is written
  // already, or when it nests too deep (number 0, the failure noted); else a placeholder numbered
  // for it, the holder kept and the nesting one deeper, for the caller to fill and close.
  struct Slot {
    uint64_t uid;
    bool fresh;
  };
  Slot openCollection(const void* id, const Value* holder) {
    if (uint64_t* number = identityUids.find(id)) return {*number, false};
    if (depth >= kMaxEncodeDepth) return fail("nesting too deep"), Slot{0, false};
    if (holder) retained.push_back(*holder);
    const uint64_t uid = append(Node());
    identityUids.tryEmplace(id, uid);
    ++depth;
    return {uid, true};
  }

  uint64_t refArray(const Array& a, const Value* holder, KeyedArchiver& coder) {
    const Slot slot = openCollection(&a, holder);
    if (!slot.fresh) return slot.uid;
    const uint64_t uid = slot.uid;
    Node refs = Node::list();
    refs.items().reserve(a.size());
    for (const Value& item : a) refs.items().push_back(Node::uid(ref(item, coder)));
    --depth;
    Node d = Node::map();
    d.set(kObjects, std::move(refs));
    d.set(kClass, Node::uid(classUid("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"})));
    objects[uid] = std::move(d);
    return uid;
  }

  uint64_t refDict(const Dict& m, const Value* holder, KeyedArchiver& coder) {
    const Slot slot = openCollection(&m, holder);
    if (!slot.fresh) return slot.uid;
    const uint64_t uid = slot.uid;
    // A large map (the farm's tiles) adds an object or more per entry.
    if (m.size() > 64) {
      objects.reserve(objects.size() + 3 * m.size());
      // Their fields: a tile record has ten, and its dates two each.
      arena.keys.reserve(arena.keys.size() + 12 * m.size());
      arena.items.reserve(arena.items.size() + 12 * m.size());
    }
    Node keyRefs = Node::list(), vals = Node::list();
    keyRefs.items().reserve(m.size());
    vals.items().reserve(m.size());
    for (const auto& [k, item] : m) {
      if (k.isNull()) fail("dictionary with a null key");
      keyRefs.items().push_back(Node::uid(ref(k, coder)));
    }
    for (const auto& [k, item] : m) vals.items().push_back(Node::uid(ref(item, coder)));
    --depth;
    Node d = Node::map();
    d.set(kKeys, std::move(keyRefs));
    d.set(kObjects, std::move(vals));
    d.set(kClass, Node::uid(classUid("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"})));
    objects[uid] = std::move(d);
    return uid;
  }

  uint64_t ref(const Value& v, KeyedArchiver& coder) {
    if (!error.empty()) return 0;
    switch (v.kind()) {
      case Value::Kind::Null: return 0;
      case Value::Kind::Bool:
      case Value::Kind::Integer:
      case Value::Kind::Real: return uniqueScalar(v);
      case Value::Kind::String: return uniqueText(*v.string());
      case Value::Kind::Data: return append(Node::scalar(v));
      case Value::Kind::Date: {
        double t = v.date()->sinceReference2001();
        auto key = plist::detail::scalarKey(v);
        if (uint64_t* number = scalarUids.find(key)) return *number;
        uint64_t uid = append(Node());
        Node d = Node::map();
        d.set(kTime, Node::real(t, false));
        d.set(kClass, Node::uid(classUid("NSDate", {"NSDate", "NSObject"})));
        objects[uid] = arena.add(d.keys(), d.items());
        scalarUids.tryEmplace(key, uid);
        return uid;
      }
      case Value::Kind::Point: {
        std::string text = pointText(*v.point());
        auto it = pointUids.find(text);
        if (it != pointUids.end()) return it->second;
        uint64_t uid = append(Node());
        Node d = Node::map();
        d.set(kSpecial, Node::integer(1, false));
        d.set(kPointval, Node::text(text));
        d.set(kClass, Node::uid(classUid("NSValue", {"NSValue", "NSObject"})));
        objects[uid] = std::move(d);
        pointUids.emplace(std::move(text), uid);
        return uid;
      }
      case Value::Kind::Array: return refArray(*v.array(), &v, coder);
      case Value::Kind::Dict: return refDict(*v.dict(), &v, coder);
      case Value::Kind::Object: {
        Codable* obj = v.object();
        if (uint64_t* number = identityUids.find(obj)) return *number;
        if (depth >= kMaxEncodeDepth) return fail("nesting too deep"), 0;
        retained.push_back(v);
        uint64_t uid = append(Node());
        identityUids.tryEmplace(obj, uid);
        ++depth;
        beginScope();
        obj->encodeWithCoder(coder);
        --depth;
        std::string name = obj->className();
        uint64_t cls = classUid(name, [&] {
          std::vector<std::string> chain = obj->classChain();
          if (chain.empty() || chain.front() != name) chain.insert(chain.begin(), name);
          return chain;
        });
        put(kClass, Node::uid(cls));
        objects[uid] = endScope();
        return uid;
      }
    }
    return 0;
  }

  Scope& current() { return scopes[open - 1]; }

  void beginScope() {
    if (open == scopes.size()) scopes.emplace_back();
    Scope& s = scopes[open++];
    s.fields.keys().clear();
    s.fields.items().clear();
    s.index.clear();
    s.unkeyed = 0;
  }

  // The fields of the innermost object, in vectors of their own size.
  Node endScope() {
    Scope& s = scopes[--open];
    Node n = arena.add(s.fields.keys(), s.fields.items());
    s.fields.keys().clear();
    s.fields.items().clear();
    return n;
  }

  // The number of a key as stored: keys that start with '$' get one more.
  uint32_t storedKeyId(std::string_view key) {
    if (!key.empty() && key[0] == '$') return keys.id(storedKey(key));
    return keys.id(key);
  }

  void put(uint32_t key, Node v) {
    Scope& scope = current();
    Node& f = scope.fields;
    if (f.keys().size() < kLinearKeys) return f.set(key, std::move(v));
    if (scope.index.empty())
      for (size_t k = 0; k < f.keys().size(); ++k) scope.index.emplace(f.keys()[k], k);
    auto [it, inserted] = scope.index.try_emplace(key, f.keys().size());
    if (!inserted) {
      f.items()[it->second] = std::move(v);
      return;
    }
    f.keys().push_back(key);
    f.items().push_back(std::move(v));
  }
};

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeInt32(std::string_view key, int32_t value) { impl_->put(impl_->storedKeyId(key), Node::integer(value, false)); }
void KeyedArchiver::encodeInt64(std::string_view key, int64_t value) { impl_->put(impl_->storedKeyId(key), Node::integer(value, true)); }
void KeyedArchiver::encodeBool(std::string_view key, bool value) { impl_->put(impl_->storedKeyId(key), Node::scalar(Value(value))); }
void KeyedArchiver::encodeFloat(std::string_view key, float value) { impl_->put(impl_->storedKeyId(key), Node::real(value, true)); }
void KeyedArchiver::encodeDouble(std::string_view key, double value) { impl_->put(impl_->storedKeyId(key), Node::real(value, false)); }

void KeyedArchiver::encodeObject(std::string_view key, const Value& value) {
  uint64_t uid = impl_->ref(value, *this);
  impl_->put(impl_->storedKeyId(key), Node::uid(uid));
}

void KeyedArchiver::encodeObject(std::string_view key, const Array& list) {
  if (!impl_->error.empty()) return;
  uint64_t uid = impl_->refArray(list, nullptr, *this);
  impl_->put(impl_->storedKeyId(key), Node::uid(uid));
}

void KeyedArchiver::encodeObject(std::string_view key, const Dict& map) {
  if (!impl_->error.empty()) return;
  uint64_t uid = impl_->refDict(map, nullptr, *this);
  impl_->put(impl_->storedKeyId(key), Node::uid(uid));
}

void KeyedArchiver::encodeObject(const Value& value) {
  uint64_t uid = impl_->ref(value, *this);
  auto& scope = impl_->current();
  impl_->put(impl_->keys.id("$" + std::to_string(scope.unkeyed++)), Node::uid(uid));
}

std::vector<uint8_t> KeyedArchiver::finish(plist::Format format) {
  if (!impl_->error.empty()) return {};
  if (impl_->open != 1) {
    impl_->fail("finish called while an object is being encoded");
    return {};
  }
  // The top and the objects are lent to the archive's tree while it is written, so finish can
  // be called again.
  Node archive = Node::map();
  archive.set(impl_->kVersionKey, Node::integer(kVersion, true));
  archive.set(impl_->kArchiverKey, Node::text(kArchiver));
  archive.set(impl_->kTopKey, std::move(impl_->scopes.front().fields));
  archive.set(impl_->kObjectsKey, Node::list());
  archive.items()[3].items() = std::move(impl_->objects);
  std::vector<uint8_t> bytes =
      format == plist::Format::XML ? plist::writeXML(toValue(archive, impl_->keys, impl_->arena))
                                   : NodeWriter(impl_->keys, impl_->arena).run(archive, archive.items()[3].items().size());
  impl_->scopes.front().fields = std::move(archive.items()[2]);
  impl_->objects = std::move(archive.items()[3].items());
  if (bytes.empty()) impl_->fail("the archive could not be written");
  return bytes;
}

bool KeyedArchiver::failed() const { return !impl_->error.empty(); }
const std::string& KeyedArchiver::error() const { return impl_->error; }

std::vector<uint8_t> KeyedArchiver::archivedDataWithRootObject(const Value& root, plist::Format format) {
  KeyedArchiver coder;
  coder.encodeObject("root", root);
  return coder.finish(format);
}

// ---------------------------------------------------------------------------------------------
// KeyedUnarchiver

}  // namespace fnd
