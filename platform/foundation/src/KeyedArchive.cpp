#include "foundation/KeyedArchive.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "PlistInternal.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace fnd {

namespace {

constexpr const char* kArchiver = "NSKeyedArchiver";
constexpr int64_t kVersion = 100000;
// Deepest nesting the archiver writes.
constexpr size_t kMaxEncodeDepth = 512;
// Whoever walks a decoded value visits a shared object once per place it appears; this bounds the
// value as seen that way: its elements, and the bytes of its texts and data.
constexpr uint64_t kMaxExpandedNodes = 8ull << 20;
constexpr uint64_t kMaxExpandedBytes = 64ull << 20;

// A key as stored: keys that start with '$' get one more, so they never meet the archive's own.
std::string storedKey(std::string_view key) {
  std::string k;
  if (!key.empty() && key[0] == '$') k += '$';
  k += key;
  return k;
}

std::string unescapedKey(std::string_view key) {
  if (key.size() >= 2 && key[0] == '$' && key[1] == '$') return std::string(key.substr(1));
  return std::string(key);
}

std::string pointText(const Point& p) { return Value(p).stringValue(); }

// "{x, y}" (blanks allowed) to a point.
std::optional<Point> parsePoint(std::string_view text) {
  std::string t = str::trim(text);
  if (t.size() < 3 || t.front() != '{' || t.back() != '}') return std::nullopt;
  auto parts = str::split(std::string_view(t).substr(1, t.size() - 2), ",");
  if (parts.size() != 2) return std::nullopt;
  for (const auto& part : parts) {
    std::string p = str::trim(part);
    if (p.empty()) return std::nullopt;
    size_t i = (p[0] == '-' || p[0] == '+') ? 1 : 0;
    if (i >= p.size() || !((p[i] >= '0' && p[i] <= '9') || p[i] == '.')) return std::nullopt;
  }
  return Point{str::doubleValue(parts[0]), str::doubleValue(parts[1])};
}

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, ClassRegistry::Factory> factories;
};

Registry& registry() {
  static Registry r;
  return r;
}

bool isArrayClass(std::string_view n) {
  return n == "NSArray" || n == "NSMutableArray" || n == "NSSet" || n == "NSMutableSet" || n == "NSOrderedSet" ||
         n == "NSMutableOrderedSet";
}
bool isDictClass(std::string_view n) { return n == "NSDictionary" || n == "NSMutableDictionary"; }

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

// One entry of the archive as the archiver builds it: a small tree that keeps what a Value cannot
// tell apart while the objects are encoded (references, 32- or 64-bit numbers), turned into a
// Value tree for the property-list writer.
struct Node {
  enum Kind : uint8_t { Bool, Int, Real, Float, Text, Bytes, Uid, List, Map };
  Kind kind = Int;
  bool wide = false;
  int64_t i = 0;
  double d = 0;
  std::string s;                  // a text, or the bytes of data
  std::vector<Node> items;        // list elements, or map values
  std::vector<std::string> keys;  // map keys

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
    n.s = std::move(v);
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
        n.s.assign(v.data()->begin(), v.data()->end());
        return n;
      }
      default: return Node();
    }
  }
  // Adds a map entry; a key already present keeps its place and takes the new value.
  void set(std::string key, Node value) {
    for (size_t k = 0; k < keys.size(); ++k)
      if (keys[k] == key) {
        items[k] = std::move(value);
        return;
      }
    keys.push_back(std::move(key));
    items.push_back(std::move(value));
  }

  Value toValue() const {
    switch (kind) {
      case Bool: return Value(i != 0);
      case Int: return wide ? Value::int64(i) : Value::int32(static_cast<int32_t>(i));
      case Real: return Value(d);
      case Float: return Value(static_cast<float>(d));
      case Text: return Value(s);
      case Bytes: return Value(Data(s.begin(), s.end()));
      case Uid: return plist::makeUid(static_cast<uint64_t>(i));
      case List: {
        Array a;
        a.reserve(items.size());
        for (const Node& n : items) a.push_back(n.toValue());
        return Value(std::move(a));
      }
      case Map: {
        Dict m;
        m.reserve(items.size());
        for (size_t k = 0; k < items.size(); ++k) m.set(keys[k], items[k].toValue());
        return Value(std::move(m));
      }
    }
    return Value();
  }
};

}  // namespace

struct KeyedArchiver::Impl {
  struct Scope {
    Node fields = Node::map();
    size_t unkeyed = 0;
    std::unordered_map<std::string, size_t> index;  // key positions, once the object has many keys
  };
  // Objects with more keys than this find an existing key through `index`.
  static constexpr size_t kLinearKeys = 16;
  std::vector<Node> objects{Node::text("$null")};
  // The top, then one scope per object being encoded: the first `open` are in use. Their
  // buffers are kept from object to object so fields do not regrow for each one.
  std::vector<Scope> scopes{Scope{}};
  size_t open = 1;
  std::unordered_map<plist::detail::ScalarKey, uint64_t, plist::detail::ScalarKeyHash> scalarUids;  // numbers, dates
  std::unordered_map<std::string, uint64_t> textUids;
  std::unordered_map<std::string, uint64_t> pointUids;
  std::unordered_map<const void*, uint64_t> identityUids;  // collections and objects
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
    for (const auto& c : chain()) classes.items.push_back(Node::text(std::string(c)));
    Node d = Node::map();
    d.set("$classname", Node::text(name));
    d.set("$classes", std::move(classes));
    uint64_t uid = append(std::move(d));
    classUids.emplace(name, uid);
    return uid;
  }
  uint64_t classUid(const std::string& name, std::initializer_list<const char*> chain) {
    return classUid(name, [&] { return std::vector<std::string>(chain.begin(), chain.end()); });
  }

  uint64_t uniqueScalar(const Value& v) {
    auto [it, inserted] = scalarUids.try_emplace(plist::detail::scalarKey(v), objects.size());
    if (inserted) objects.push_back(Node::scalar(v));
    return it->second;
  }

  uint64_t uniqueText(const std::string& text) {
    auto it = textUids.find(text);
    if (it != textUids.end()) return it->second;
    uint64_t uid = append(Node::text(text));
    textUids.emplace(text, uid);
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
        auto it = scalarUids.find(key);
        if (it != scalarUids.end()) return it->second;
        uint64_t uid = append(Node());
        Node d = Node::map();
        d.set("NS.time", Node::real(t, false));
        d.set("$class", Node::uid(classUid("NSDate", {"NSDate", "NSObject"})));
        objects[uid] = std::move(d);
        scalarUids.emplace(key, uid);
        return uid;
      }
      case Value::Kind::Point: {
        std::string text = pointText(*v.point());
        auto it = pointUids.find(text);
        if (it != pointUids.end()) return it->second;
        uint64_t uid = append(Node());
        Node d = Node::map();
        d.set("NS.special", Node::integer(1, false));
        d.set("NS.pointval", Node::text(text));
        d.set("$class", Node::uid(classUid("NSValue", {"NSValue", "NSObject"})));
        objects[uid] = std::move(d);
        pointUids.emplace(std::move(text), uid);
        return uid;
      }
      case Value::Kind::Array: {
        const void* id = v.array();
        auto it = identityUids.find(id);
        if (it != identityUids.end()) return it->second;
        if (depth >= kMaxEncodeDepth) return fail("nesting too deep"), 0;
        retained.push_back(v);
        uint64_t uid = append(Node());
        identityUids.emplace(id, uid);
        ++depth;
        Node refs = Node::list();
        refs.items.reserve(v.array()->size());
        for (const Value& item : *v.array()) refs.items.push_back(Node::uid(ref(item, coder)));
        --depth;
        Node d = Node::map();
        d.set("NS.objects", std::move(refs));
        d.set("$class", Node::uid(classUid("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"})));
        objects[uid] = std::move(d);
        return uid;
      }
      case Value::Kind::Dict: {
        const void* id = v.dict();
        auto it = identityUids.find(id);
        if (it != identityUids.end()) return it->second;
        if (depth >= kMaxEncodeDepth) return fail("nesting too deep"), 0;
        retained.push_back(v);
        uint64_t uid = append(Node());
        identityUids.emplace(id, uid);
        ++depth;
        Node keys = Node::list(), vals = Node::list();
        keys.items.reserve(v.dict()->size());
        vals.items.reserve(v.dict()->size());
        for (const auto& [k, item] : *v.dict()) {
          if (k.isNull()) fail("dictionary with a null key");
          keys.items.push_back(Node::uid(ref(k, coder)));
        }
        for (const auto& [k, item] : *v.dict()) vals.items.push_back(Node::uid(ref(item, coder)));
        --depth;
        Node d = Node::map();
        d.set("NS.keys", std::move(keys));
        d.set("NS.objects", std::move(vals));
        d.set("$class", Node::uid(classUid("NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"})));
        objects[uid] = std::move(d);
        return uid;
      }
      case Value::Kind::Object: {
        Codable* obj = v.object();
        auto it = identityUids.find(obj);
        if (it != identityUids.end()) return it->second;
        if (depth >= kMaxEncodeDepth) return fail("nesting too deep"), 0;
        retained.push_back(v);
        uint64_t uid = append(Node());
        identityUids.emplace(obj, uid);
        ++depth;
        beginScope();
        obj->encodeWithCoder(coder);
        Node fields = endScope();
        --depth;
        std::string name = obj->className();
        uint64_t cls = classUid(name, [&] {
          std::vector<std::string> chain = obj->classChain();
          if (chain.empty() || chain.front() != name) chain.insert(chain.begin(), name);
          return chain;
        });
        fields.set("$class", Node::uid(cls));
        objects[uid] = std::move(fields);
        return uid;
      }
    }
    return 0;
  }

  Scope& current() { return scopes[open - 1]; }

  void beginScope() {
    if (open == scopes.size()) scopes.emplace_back();
    Scope& s = scopes[open++];
    s.fields.keys.clear();
    s.fields.items.clear();
    s.index.clear();
    s.unkeyed = 0;
  }

  // The fields of the innermost object, in vectors of their own size.
  Node endScope() {
    Scope& s = scopes[--open];
    Node n = Node::map();
    n.keys.reserve(s.fields.keys.size());
    n.items.reserve(s.fields.items.size());
    for (auto& k : s.fields.keys) n.keys.push_back(std::move(k));
    for (auto& item : s.fields.items) n.items.push_back(std::move(item));
    s.fields.keys.clear();
    s.fields.items.clear();
    return n;
  }

  void put(std::string key, Node v) {
    Scope& scope = current();
    Node& f = scope.fields;
    if (f.keys.size() < kLinearKeys) return f.set(std::move(key), std::move(v));
    if (scope.index.empty())
      for (size_t k = 0; k < f.keys.size(); ++k) scope.index.emplace(f.keys[k], k);
    auto [it, inserted] = scope.index.try_emplace(key, f.keys.size());
    if (!inserted) {
      f.items[it->second] = std::move(v);
      return;
    }
    f.keys.push_back(std::move(key));
    f.items.push_back(std::move(v));
  }
};

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeInt32(std::string_view key, int32_t value) { impl_->put(storedKey(key), Node::integer(value, false)); }
void KeyedArchiver::encodeInt64(std::string_view key, int64_t value) { impl_->put(storedKey(key), Node::integer(value, true)); }
void KeyedArchiver::encodeBool(std::string_view key, bool value) { impl_->put(storedKey(key), Node::scalar(Value(value))); }
void KeyedArchiver::encodeFloat(std::string_view key, float value) { impl_->put(storedKey(key), Node::real(value, true)); }
void KeyedArchiver::encodeDouble(std::string_view key, double value) { impl_->put(storedKey(key), Node::real(value, false)); }

void KeyedArchiver::encodeObject(std::string_view key, const Value& value) {
  uint64_t uid = impl_->ref(value, *this);
  impl_->put(storedKey(key), Node::uid(uid));
}

void KeyedArchiver::encodeObject(const Value& value) {
  uint64_t uid = impl_->ref(value, *this);
  auto& scope = impl_->current();
  impl_->put("$" + std::to_string(scope.unkeyed++), Node::uid(uid));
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
  archive.set("$version", Node::integer(kVersion, true));
  archive.set("$archiver", Node::text(kArchiver));
  archive.set("$top", std::move(impl_->scopes.front().fields));
  archive.set("$objects", Node::list());
  archive.items[3].items = std::move(impl_->objects);
  const Value tree = archive.toValue();
  std::vector<uint8_t> bytes = format == plist::Format::XML ? plist::writeXML(tree) : plist::writeBinary(tree);
  impl_->scopes.front().fields = std::move(archive.items[2]);
  impl_->objects = std::move(archive.items[3].items);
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

struct KeyedUnarchiver::Impl {
  enum : uint8_t { kUnseen, kActive, kDone, kFailed };
  struct Scope {
    const Dict* fields;
    size_t unkeyed;
  };

  Options options;
  bool generic = false;
  Value archive;
  const Array* objects = nullptr;
  const Dict* top = nullptr;
  std::vector<uint8_t> state;
  std::vector<Value> cache;
  struct Weight {
    uint64_t nodes = 0, bytes = 0;
  };
  std::vector<Weight> weights;
  std::vector<Scope> scopes;
  std::optional<std::vector<std::string>> allowed;
  std::string error;
  size_t failures = 0;
  size_t depth = 0;
  Weight running;

  bool fail(std::string reason) {
    ++failures;
    if (error.empty()) error = "keyed archive: " + reason;
    return false;
  }

  bool isAllowed(const std::string& name) const {
    if (!allowed) return true;
    for (const auto& a : *allowed)
      if (a == name) return true;
    return false;
  }

  bool addWeight(Weight w) {
    running.nodes += w.nodes;
    running.bytes += w.bytes;
    if (running.nodes > kMaxExpandedNodes || running.bytes > kMaxExpandedBytes) return fail("expands beyond the size limit");
    return true;
  }

  static Weight own(const Value& v) {
    uint64_t bytes = v.string() ? v.string()->size() : v.data() ? v.data()->size() : 0;
    return {1, bytes};
  }

  // Class descriptions already checked, by their uid; most objects share a few classes.
  std::unordered_map<uint64_t, std::string> classNames;
  // Factories already looked up, by class name.
  std::unordered_map<std::string, ClassRegistry::Factory> factories;

  // The class name of the class description at `uid`.
  bool className(uint64_t uid, std::string& name) {
    if (auto it = classNames.find(uid); it != classNames.end()) {
      name = it->second;
      return true;
    }
    if (!checkClass(uid, name)) return false;
    classNames.emplace(uid, name);
    return true;
  }

  bool checkClass(uint64_t uid, std::string& name) {
    if (uid == 0 || uid >= objects->size()) return fail("class reference out of range");
    const Dict* d = (*objects)[uid].dict();
    if (!d) return fail("class reference is not a class description");
    const Value& n = d->get("$classname");
    if (!n.isString() || n.string()->empty()) return fail("class description without $classname");
    const Value& chain = d->get("$classes");
    if (!chain.isNull()) {
      if (!chain.isArray()) return fail("class description with bad $classes");
      for (const Value& c : *chain.array())
        if (!c.isString()) return fail("class description with bad $classes");
    }
    name = *n.string();
    return true;
  }

  bool resolve(uint64_t uid, Value& out) {
    if (uid >= objects->size()) return fail("reference " + std::to_string(uid) + " out of range");
    if (uid == 0) {
      out = Value();
      return addWeight({1, 0});
    }
    switch (state[uid]) {
      case kDone:
        out = cache[uid];
        if (Codable* obj = out.object(); obj && !isAllowed(obj->className()))
          return fail("class " + obj->className() + " is not allowed here");
        return addWeight(weights[uid]);
      case kActive: return fail("object graph has a cycle");
      case kFailed: return fail("object " + std::to_string(uid) + " cannot be decoded");
      default: break;
    }
    if (depth >= options.maxDepth) return fail("nesting too deep");
    state[uid] = kActive;
    ++depth;
    Weight saved = running;
    running = {0, 0};
    size_t failuresBefore = failures;
    bool ok = decodeEntry(uid, out) && failures == failuresBefore;
    --depth;
    if (ok) ok = addWeight(own(out));
    Weight w = running;
    running = saved;
    if (!ok) {
      state[uid] = kFailed;
      return false;
    }
    state[uid] = kDone;
    cache[uid] = out;
    weights[uid] = w;
    return addWeight(w);
  }

  // A field that must be a reference (or, tolerated, an inline scalar).
  bool resolveField(const Value& field, Value& out) {
    if (auto uid = plist::uidOf(field)) return resolve(*uid, out);
    if (field.isArray() || field.isDict()) return fail("field is neither a reference nor a scalar");
    out = field;
    return addWeight(own(field));
  }

  bool refs(const Dict& d, const char* key, const Array*& out) {
    static const Array empty;
    const Value& v = d.get(key);
    if (v.isNull()) {
      out = &empty;
      return true;
    }
    if (!v.isArray()) return fail(std::string(key) + " is not an array");
    out = v.array();
    return true;
  }

  bool decodeEntry(uint64_t uid, Value& out) {
    const Value& e = (*objects)[uid];
    switch (e.kind()) {
      case Value::Kind::String:
      case Value::Kind::Integer:
      case Value::Kind::Real:
      case Value::Kind::Bool:
      case Value::Kind::Data:
      case Value::Kind::Date: out = e; return true;
      case Value::Kind::Dict: break;
      default: return fail("object " + std::to_string(uid) + " has an unexpected kind");
    }
    if (plist::uidOf(e)) return fail("object " + std::to_string(uid) + " is a bare reference");
    const Dict& d = *e.dict();
    auto cls = plist::uidOf(d.get("$class"));
    if (!cls) return fail("object " + std::to_string(uid) + " has no $class");
    std::string name;
    if (!className(*cls, name)) return false;

    if (isArrayClass(name)) {
      const Array* items;
      if (!refs(d, "NS.objects", items)) return false;
      Array outItems;
      outItems.reserve(items->size());
      for (const Value& item : *items) {
        auto ref = plist::uidOf(item);
        if (!ref) return fail(name + " element is not a reference");
        Value v;
        if (!resolve(*ref, v)) return false;
        outItems.push_back(std::move(v));
      }
      out = Value(std::move(outItems));
      return true;
    }
    if (isDictClass(name)) {
      const Array *keys, *vals;
      if (!refs(d, "NS.keys", keys) || !refs(d, "NS.objects", vals)) return false;
      if (keys->size() != vals->size()) return fail(name + " with unequal key and value counts");
      Dict outDict;
      outDict.reserve(keys->size());
      for (size_t i = 0; i < keys->size(); ++i) {
        auto kref = plist::uidOf((*keys)[i]);
        auto vref = plist::uidOf((*vals)[i]);
        if (!kref || !vref) return fail(name + " entry is not a reference");
        Value k, v;
        if (!resolve(*kref, k) || !resolve(*vref, v)) return false;
        if (!(k.isString() || k.isNumber() || k.isDate())) return fail(name + " key of kind " + k.typeName());
        outDict.set(k, std::move(v));
      }
      out = Value(std::move(outDict));
      return true;
    }
    if (name == "NSDate") {
      const Value& t = d.get("NS.time");
      if (!t.isReal() && !t.isInteger()) return fail("NSDate without NS.time");
      out = Value(Date::fromReference2001(t.doubleValue()));
      return true;
    }
    if (name == "NSData" || name == "NSMutableData") {
      Value v;
      if (!resolveField(d.get("NS.data"), v)) return false;
      if (!v.isData()) return fail(name + " without NS.data");
      out = v;
      return true;
    }
    if (name == "NSString" || name == "NSMutableString") {
      if (d.contains("NS.bytes")) {
        Value v;
        if (!resolveField(d.get("NS.bytes"), v) || !v.isData()) return fail(name + " with bad NS.bytes");
        out = Value(std::string(v.data()->begin(), v.data()->end()));
        return true;
      }
      Value v;
      if (!resolveField(d.get("NS.string"), v)) return false;
      if (!v.isString()) return fail(name + " without NS.string");
      out = v;
      return true;
    }
    if (name == "NSNull") {
      out = Value();
      return true;
    }
    if (name == "NSValue") {
      for (const char* key : {"NS.pointval", "NS.cgpointval"}) {
        if (!d.contains(key)) continue;
        Value v;
        if (!resolveField(d.get(key), v)) return false;
        auto p = v.isString() ? parsePoint(*v.string()) : std::nullopt;
        if (!p) return fail("NSValue with a malformed point");
        out = Value(*p);
        return true;
      }
      return fail("NSValue of a kind other than a point");
    }
    if (generic) return decodeGeneric(name, d, out);

    auto known = factories.find(name);
    if (known == factories.end()) known = factories.emplace(name, ClassRegistry::find(name)).first;
    const ClassRegistry::Factory& factory = known->second;
    if (!factory) return fail("class " + name + " is not known");
    if (!isAllowed(name)) return fail("class " + name + " is not allowed here");
    scopes.push_back(Scope{&d, 0});
    RefPtr<Codable> obj = factory(*static_cast<KeyedUnarchiver*>(owner));
    scopes.pop_back();
    if (!obj) return fail("class " + name + " could not be built");
    out = Value(obj);
    return true;
  }

  bool decodeGeneric(const std::string& name, const Dict& d, Value& out) {
    Dict outDict;
    outDict.set("$class", name);
    for (const auto& [k, field] : d) {
      if (!k.isString() || *k.string() == "$class") continue;
      Value v;
      if ((field.isArray() || field.isDict()) && !plist::uidOf(field)) {
        v = field;  // inline collections are shown as they are
      } else if (!resolveField(field, v)) {
        return false;
      }
      outDict.set(unescapedKey(*k.string()), std::move(v));
    }
    out = Value(std::move(outDict));
    return true;
  }

  const Value* lookup(std::string_view key) const { return scopes.back().fields->find(storedKey(key)); }

  // Decodes one field of the current scope, adding its size to the object being built.
  Value decodeAt(const Value* field) {
    if (!field) return Value();
    size_t before = failures;
    Value out;
    if (!resolveField(*field, out) || failures != before) return Value();
    return out;
  }

  void* owner = nullptr;  // the KeyedUnarchiver handed to factories
};

KeyedUnarchiver::KeyedUnarchiver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->owner = this; }
KeyedUnarchiver::KeyedUnarchiver(KeyedUnarchiver&& o) noexcept : impl_(std::move(o.impl_)) {
  if (impl_) impl_->owner = this;
}
KeyedUnarchiver& KeyedUnarchiver::operator=(KeyedUnarchiver&& o) noexcept {
  impl_ = std::move(o.impl_);
  if (impl_) impl_->owner = this;
  return *this;
}
KeyedUnarchiver::~KeyedUnarchiver() = default;

std::optional<KeyedUnarchiver> KeyedUnarchiver::open(std::span<const uint8_t> bytes, std::string* error) {
  return open(bytes, Options{}, error);
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::open(std::span<const uint8_t> bytes, Options options, std::string* error) {
  auto impl = std::make_unique<Impl>();
  auto reject = [&](const std::string& reason) -> std::optional<KeyedUnarchiver> {
    if (error) *error = "keyed archive: " + reason;
    return std::nullopt;
  };
  std::string parseError;
  auto parsed = plist::parse(bytes, nullptr, &parseError);
  if (!parsed) return reject(parseError);
  impl->archive = std::move(*parsed);
  const Dict* root = impl->archive.dict();
  if (!root) return reject("not a dictionary");
  const Value& archiver = root->get("$archiver");
  if (!archiver.isString() || *archiver.string() != kArchiver) return reject("$archiver is not NSKeyedArchiver");
  const Value& version = root->get("$version");
  if (!version.isInteger() || version.longLongValue() != kVersion) return reject("unsupported $version");
  impl->objects = root->get("$objects").array();
  if (!impl->objects || impl->objects->empty()) return reject("no $objects");
  if ((*impl->objects)[0] != Value("$null")) return reject("$objects does not start with $null");
  if (impl->objects->size() > options.maxObjects) return reject("too many objects");
  impl->top = root->get("$top").dict();
  if (!impl->top) return reject("no $top");
  size_t n = impl->objects->size();
  impl->state.assign(n, Impl::kUnseen);
  impl->cache.resize(n);
  impl->weights.resize(n);
  impl->scopes.push_back(Impl::Scope{impl->top, 0});
  if (options.allowedClasses) impl->allowed = options.allowedClasses;
  impl->options = std::move(options);
  return KeyedUnarchiver(std::move(impl));
}

bool KeyedUnarchiver::containsValue(std::string_view key) const { return impl_->lookup(key) != nullptr; }

namespace {
const Value& numberOrNull(const Value* v) { return v && v->isNumber() ? *v : Value::null(); }
}  // namespace

int32_t KeyedUnarchiver::decodeInt32(std::string_view key) { return numberOrNull(impl_->lookup(key)).intValue(); }
int64_t KeyedUnarchiver::decodeInt64(std::string_view key) { return numberOrNull(impl_->lookup(key)).longLongValue(); }
bool KeyedUnarchiver::decodeBool(std::string_view key) { return numberOrNull(impl_->lookup(key)).boolValue(); }
float KeyedUnarchiver::decodeFloat(std::string_view key) { return numberOrNull(impl_->lookup(key)).floatValue(); }
double KeyedUnarchiver::decodeDouble(std::string_view key) { return numberOrNull(impl_->lookup(key)).doubleValue(); }

Value KeyedUnarchiver::decodeObject(std::string_view key) { return impl_->decodeAt(impl_->lookup(key)); }

Value KeyedUnarchiver::decodeObjectOfClasses(std::string_view key, std::initializer_list<std::string_view> classes) {
  auto saved = impl_->allowed;
  std::vector<std::string> narrowed;
  for (auto c : classes) {
    std::string name(c);
    if (impl_->isAllowed(name)) narrowed.push_back(std::move(name));
  }
  impl_->allowed = std::move(narrowed);
  Value out = decodeObject(key);
  impl_->allowed = std::move(saved);
  return out;
}

Value KeyedUnarchiver::decodeObject() {
  auto& scope = impl_->scopes.back();
  std::string key = "$" + std::to_string(scope.unkeyed++);
  return impl_->decodeAt(scope.fields->find(key));
}

bool KeyedUnarchiver::failed() const { return impl_->failures != 0; }
const std::string& KeyedUnarchiver::error() const { return impl_->error; }

std::optional<Value> KeyedUnarchiver::unarchiveObjectWithData(std::span<const uint8_t> bytes, std::string* error) {
  return unarchiveObjectWithData(bytes, Options{}, error);
}

std::optional<Value> KeyedUnarchiver::unarchiveObjectWithData(std::span<const uint8_t> bytes, Options options,
                                                              std::string* error) {
  auto coder = open(bytes, std::move(options), error);
  if (!coder) return std::nullopt;
  if (!coder->containsValue("root")) {
    if (error) *error = "keyed archive: no root object";
    return std::nullopt;
  }
  Value root = coder->decodeObject("root");
  if (coder->failed()) {
    if (error) *error = coder->error();
    return std::nullopt;
  }
  return root;
}

std::optional<Value> KeyedUnarchiver::dump(std::span<const uint8_t> bytes, std::string* error) {
  auto coder = open(bytes, Options{}, error);
  if (!coder) return std::nullopt;
  coder->impl_->generic = true;
  Dict top;
  for (const auto& [k, field] : *coder->impl_->top) {
    if (!k.isString()) continue;
    Value v = coder->impl_->decodeAt(&field);
    if (coder->failed()) {
      if (error) *error = coder->error();
      return std::nullopt;
    }
    top.set(k, std::move(v));
  }
  return Value(std::move(top));
}

}  // namespace fnd
