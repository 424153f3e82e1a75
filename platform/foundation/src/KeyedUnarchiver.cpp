// The keyed-archive reader. It walks the binary property list in place (BinaryView): only the
// objects the caller asks for are read, and nothing is built twice. An archive in another format
// is first written out as a binary property list.
#include <algorithm>
#include <unordered_map>

#include "KeyedArchiveInternal.h"
#include "PlistInternal.h"
#include "foundation/KeyedArchive.h"

namespace fnd {

using keyed::isArrayClass;
using keyed::isDictClass;
using keyed::parsePoint;
using keyed::storedKey;
using keyed::unescapedKey;
using plist::detail::BinaryView;
using Kind = BinaryView::Kind;

namespace {

// openOwned refuses an archive unless "$archiver" is this text and "$version" is the integer
// below.
constexpr const char* kArchiver = "NSKeyedArchiver";
constexpr int64_t kVersion = 100000;
// Whoever walks a decoded value visits a shared object once per place it appears; this bounds the
// value as seen that way: its elements, and the bytes of its texts and data.
constexpr uint64_t kMaxExpandedNodes = 8ull << 20;
// Most notes of unusable values kept (a hostile archive may hold thousands).
constexpr size_t kMaxNotes = 64;
// All ones, because 0 is a possible index in the property list and could not stand for "not
// found".
constexpr uint64_t kNone = ~uint64_t{0};

}  // namespace

struct KeyedUnarchiver::Impl {
  // One state per uid. resolve moves an object from kUnseen to kActive while its entry is being
  // read, then to kDone or kFailed. takeObject is the one way back to kUnseen.
  enum : uint8_t { kUnseen, kActive, kDone, kFailed };
  // The fields of an object being decoded (a dictionary of the property list), and where its last
  // key was found: objects are read in the order they were written, so the next key is usually
  // the one after it.
  struct Scope {
    BinaryView::Object fields;
    // The number the next decodeObject() without a key will ask for. Each scope counts from 0, so
    // nested objects do not disturb one another.
    size_t unkeyed = 0;
    // A position among the dictionary's keys (0 to count - 1), not an index in the property list.
    uint64_t hint = 0;
  };
  // The size of a value with everything in it, where a shared object counts again at each place
  // that refers to it.
  struct Weight {
    uint64_t nodes = 0, bytes = 0;
  };

  Options options;
  bool generic = false;
  // The archive's binary property list, owned: the caller's bytes need not outlive open(). An
  // archive given in another format is held in its binary form.
  std::vector<uint8_t> bytes;
  // Reads out of `bytes`, so that vector must not change once the view is open.
  BinaryView view;
  BinaryView::Object objects;      // "$objects"
  BinaryView::Object top;          // "$top"
  // state, cache and weights run in parallel: all are indexed by uid and sized to objects.count in
  // openOwned.
  std::vector<uint8_t> state;
  std::vector<Value> cache;
  std::vector<Weight> weights;
  // The last scope is the one that keyed and unkeyed lookups read. The first is "$top", pushed by
  // openOwned and not popped; each factory at work adds one above it.
  std::vector<Scope> scopes;
  // Without a list every class may be built; an empty list allows none.
  std::optional<std::vector<std::string>> allowed;
  std::string error;
  // Only ever grows. resolve compares it before and after an entry to notice a failure that a
  // factory passed over.
  size_t failures = 0;
  size_t depth = 0;
  // What has been added up so far for the object now being decoded. resolve sets it aside and
  // starts from zero for each nested object.
  Weight running;
  std::vector<std::string> unusable;

  // Returns false in every case, so callers can write `return fail(...)`. Only the first reason is
  // kept: the failures that follow are usually its consequences on the way out.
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
    if (running.nodes > kMaxExpandedNodes || running.bytes > options.maxExpandedBytes) return fail("expands beyond the size limit");
    return true;
  }

  // The weight of a value without its elements: a text of 5 bytes gives {1, 5}, an array gives {1,
  // 0}. The elements have added their own weight when they were resolved.
  static Weight own(const Value& v) {
    uint64_t bytes = v.string() ? v.string()->size() : v.data() ? v.data()->size() : 0;
    return {1, bytes};
  }

  // The index in the property list of the dictionary value under `key`, or kNone. `hint` is where
  // the search starts (and is moved to the key found).
  uint64_t find(const BinaryView::Object& d, std::string_view key, uint64_t* hint = nullptr) {
    const uint64_t n = d.count;
    // The search goes once round all keys from the hint: with 4 keys and a hint of 2 it tries 2,
    // 3, 0, 1. A hint past the end starts at 0. If a key occurs twice, the hint decides which one
    // is found.
    const uint64_t start = hint && *hint < n ? *hint : 0;
    for (uint64_t k = 0; k < n; ++k) {
      uint64_t i = start + k;
      if (i >= n) i -= n;
      if (view.textEquals(view.ref(d, i), key)) {
        if (hint) *hint = i;
        // A dictionary lists its n key references first and its n value references after them:
        // with 3 keys, the value of key 2 is reference 5.
        return view.ref(d, n + i);
      }
    }
    return kNone;
  }

  // The objects of the archive's "$objects", by uid.
  uint64_t objectIndex(uint64_t uid) const { return view.ref(objects, uid); }

  // What a class description stands for, worked out once per description: most objects share a
  // few classes.
  enum class Shape : uint8_t { Array, Dict, Date, Data, String, Null, Point, Program };
  struct ClassInfo {
    std::string name;
    Shape shape = Shape::Program;
    // Set once the registry has been asked, whatever it answered, so an unknown class is not
    // looked up again. dump and sizeOf never get as far as asking.
    bool factoryLooked = false;
    ClassRegistry::Factory factory;
  };
  // Keyed by the uid of the description. decodeEntry holds a pointer into this map while nested
  // objects add more classes; that works because an unordered_map does not move its elements when
  // it grows. Another container would need the entry to be fetched again.
  std::unordered_map<uint64_t, ClassInfo> classes;

  // Returns null with the failure recorded. A bad description is not remembered, so each object
  // that uses it is checked, and fails, anew.
  ClassInfo* classInfo(uint64_t uid) {
    if (auto it = classes.find(uid); it != classes.end()) return &it->second;
    ClassInfo info;
    if (!checkClass(uid, info.name)) return nullptr;
    const std::string& n = info.name;
    if (isArrayClass(n)) info.shape = Shape::Array;
    else if (isDictClass(n)) info.shape = Shape::Dict;
    else if (n == "NSDate") info.shape = Shape::Date;
    else if (n == "NSData" || n == "NSMutableData") info.shape = Shape::Data;
    else if (n == "NSString" || n == "NSMutableString") info.shape = Shape::String;
    else if (n == "NSNull") info.shape = Shape::Null;
    else if (n == "NSValue") info.shape = Shape::Point;
    return &classes.emplace(uid, std::move(info)).first->second;
  }

  bool checkClass(uint64_t uid, std::string& name) {
    // Uid 0 is the "$null" entry, so it cannot name a class.
    if (uid == 0 || uid >= objects.count) return fail("class reference out of range");
    const BinaryView::Object d = view.at(objectIndex(uid));
    if (d.kind != Kind::Dict) return fail("class reference is not a class description");
    const uint64_t n = find(d, "$classname");
    const BinaryView::Object nameObj = n == kNone ? BinaryView::Object{} : view.at(n);
    if ((nameObj.kind != Kind::Ascii && nameObj.kind != Kind::Utf16) || nameObj.count == 0)
      return fail("class description without $classname");
    // "$classes" may be missing, but if present it must be a list of texts. Its names are not
    // used: the shape and the factory are chosen by "$classname" alone.
    const uint64_t c = find(d, "$classes");
    if (c != kNone) {
      const BinaryView::Object chain = view.at(c);
      if (chain.kind != Kind::Array) return fail("class description with bad $classes");
      for (uint64_t i = 0; i < chain.count; ++i) {
        const Kind k = view.at(view.ref(chain, i)).kind;
        if (k != Kind::Ascii && k != Kind::Utf16) return fail("class description with bad $classes");
      }
    }
    name = view.text(nameObj);
    return true;
  }

  // Turns a uid into its value. An object is decoded on the first call and served from the cache
  // afterwards, so two references to it give the same program object. The nesting limit, the cycle
  // test and the weights are all kept here, so references have to be followed through this method.
  bool resolve(uint64_t uid, Value& out) {
    if (uid >= objects.count) return fail("reference " + std::to_string(uid) + " out of range");
    // The null entry has no state or cache of its own, yet counts as one node, so a long list of
    // nulls still meets the limit.
    if (uid == 0) {
      out = Value();
      return addWeight({1, 0});
    }
    switch (state[uid]) {
      case kDone:
        out = cache[uid];
        // The object may have been built while another list of allowed classes was in force, so
        // its class is tested again under the present one.
        if (Codable* obj = out.object(); obj && !isAllowed(obj->className()))
          return fail("class " + obj->className() + " is not allowed here");
        // A cached object costs its full weight again. An array of 1000 numbers weighs 1001 nodes;
        // a second reference to it brings the total to 2002, though nothing is decoded twice.
        return addWeight(weights[uid]);
      // The entry is still being read further up the call stack, for example when object 5 holds 7
      // and 7 refers back to 5.
      case kActive: return fail("object graph has a cycle");
      case kFailed: return fail("object " + std::to_string(uid) + " cannot be decoded");
      default: break;
    }
    // Tested before the state changes: an object refused here stays kUnseen and can still be
    // decoded over a shorter path.
    if (depth >= options.maxDepth) return fail("nesting too deep");
    state[uid] = kActive;
    ++depth;
    // Starting from zero measures this object alone. That figure is stored in `weights` for later
    // references, and the outer total is put back below.
    Weight saved = running;
    running = {0, 0};
    size_t failuresBefore = failures;
    // A factory may ignore a null from a failed decodeObject and still return an object. The
    // failure count exposes this, and such a half-filled object is not cached.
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
    // Now the object is charged to whatever refers to it. This can fail although the object itself
    // is done, when the outer total passes the limit.
    return addWeight(w);
  }

  // A field that must be a reference (or, tolerated, an inline scalar).
  bool resolveField(uint64_t field, Value& out) {
    const BinaryView::Object f = view.at(field);
    switch (f.kind) {
      case Kind::Uid: return resolve(view.uid(f), out);
      case Kind::Array:
      case Kind::Dict: return fail("field is neither a reference nor a scalar");
      case Kind::Bad: return fail("damaged property list object");
      // An inline scalar has no uid and does not pass through resolve, so its weight is added
      // here.
      default: out = view.scalar(f); return addWeight(own(out));
    }
  }

  // The references of a collection entry ("NS.objects", "NS.keys"): an array of uids.
  bool refs(const BinaryView::Object& d, const char* key, BinaryView::Object& out) {
    const uint64_t i = find(d, key);
    if (i == kNone) {
      // A missing list reads as an empty one. A dictionary lacking only one of its two lists is
      // then caught by the comparison of counts, unless the other is empty too.
      out = BinaryView::Object{Kind::Array, 0xA0, 0, 0};
      return true;
    }
    out = view.at(i);
    if (out.kind != Kind::Array) return fail(std::string(key) + " is not an array");
    return true;
  }

  // Records no failure of its own; the caller knows the class and words the message. `i` must be
  // below list.count.
  bool uidAt(const BinaryView::Object& list, uint64_t i, uint64_t& uid) {
    const BinaryView::Object item = view.at(view.ref(list, i));
    if (item.kind != Kind::Uid) return false;
    uid = view.uid(item);
    return true;
  }

  // The value of a field holding a scalar or a reference to one (NS.time, NS.data ...).
  bool fieldValue(const BinaryView::Object& d, const char* key, Value& out) {
    const uint64_t i = find(d, key);
    // A missing field is null and not a failure here. The callers then test the kind of the value
    // and report what they lack.
    if (i == kNone) {
      out = Value();
      return true;
    }
    return resolveField(i, out);
  }

  // Builds the value of one "$objects" entry. It relies on resolve, its only caller, to have
  // marked the entry active and to store the result. Plain scalars are taken as they are; a
  // dictionary is decoded by the shape of its class, and only a class without a built-in shape
  // goes to the registry.
  bool decodeEntry(uint64_t uid, Value& out) {
    const BinaryView::Object e = view.at(objectIndex(uid));
    switch (e.kind) {
      case Kind::Ascii:
      case Kind::Utf16:
      case Kind::Integer:
      case Kind::Real:
      case Kind::Bool:
      case Kind::Data:
      case Kind::Date: out = view.scalar(e); return true;
      case Kind::Uid: return fail("object " + std::to_string(uid) + " is a bare reference");
      case Kind::Dict: break;
      default: return fail("object " + std::to_string(uid) + " has an unexpected kind");
    }
    const uint64_t clsField = find(e, "$class");
    const BinaryView::Object cls = clsField == kNone ? BinaryView::Object{} : view.at(clsField);
    if (cls.kind != Kind::Uid) return fail("object " + std::to_string(uid) + " has no $class");
    ClassInfo* info = classInfo(view.uid(cls));
    if (!info) return false;
    const std::string& name = info->name;

    if (info->shape == Shape::Array) {
      BinaryView::Object items;
      if (!refs(e, "NS.objects", items)) return false;
      Array outItems;
      outItems.reserve(items.count);
      for (uint64_t i = 0; i < items.count; ++i) {
        uint64_t ref;
        if (!uidAt(items, i, ref)) return fail(name + " element is not a reference");
        Value v;
        if (!resolve(ref, v)) return false;
        outItems.push_back(std::move(v));
      }
      out = Value(std::move(outItems));
      return true;
    }
    if (info->shape == Shape::Dict) {
      BinaryView::Object keys, vals;
      if (!refs(e, "NS.keys", keys) || !refs(e, "NS.objects", vals)) return false;
      // Keys and values are paired by position: keys [3, 4] and objects [5, 6] give 3 with 5 and 4
      // with 6.
      if (keys.count != vals.count) return fail(name + " with unequal key and value counts");
      Dict outDict;
      outDict.reserve(keys.count);
      for (uint64_t i = 0; i < keys.count; ++i) {
        uint64_t kref, vref;
        if (!uidAt(keys, i, kref) || !uidAt(vals, i, vref)) return fail(name + " entry is not a reference");
        Value k, v;
        if (!resolve(kref, k) || !resolve(vref, v)) return false;
        // Arrays, data, nulls and program objects are refused as keys.
        if (!(k.isString() || k.isNumber() || k.isDate())) return fail(name + " key of kind " + k.typeName());
        outDict.set(k, std::move(v));
      }
      out = Value(std::move(outDict));
      return true;
    }
    if (info->shape == Shape::Date) {
      // Unlike NS.data or NS.string, the time must stand inline; a reference to a number is
      // refused.
      const uint64_t t = find(e, "NS.time");
      const BinaryView::Object time = t == kNone ? BinaryView::Object{} : view.at(t);
      if (time.kind != Kind::Real && time.kind != Kind::Integer) return fail("NSDate without NS.time");
      out = Value(Date::fromReference2001(view.scalar(time).doubleValue()));
      return true;
    }
    if (info->shape == Shape::Data) {
      Value v;
      if (!fieldValue(e, "NS.data", v)) return false;
      if (!v.isData()) return fail(name + " without NS.data");
      out = v;
      return true;
    }
    if (info->shape == Shape::String) {
      // NS.bytes wins over NS.string when both are there. The bytes become the text unchanged,
      // with no check of their encoding.
      if (find(e, "NS.bytes") != kNone) {
        Value v;
        if (!fieldValue(e, "NS.bytes", v) || !v.isData()) return fail(name + " with bad NS.bytes");
        out = Value(std::string(v.data()->begin(), v.data()->end()));
        return true;
      }
      Value v;
      if (!fieldValue(e, "NS.string", v)) return false;
      if (!v.isString()) return fail(name + " without NS.string");
      out = v;
      return true;
    }
    if (info->shape == Shape::Null) {
      // Gives the same null as uid 0, so the two cannot be told apart after decoding.
      out = Value();
      return true;
    }
    if (info->shape == Shape::Point) {
      // The first of the two keys that is present decides; if its text is malformed, the other is
      // not tried.
      for (const char* key : {"NS.pointval", "NS.cgpointval"}) {
        if (find(e, key) == kNone) continue;
        Value v;
        if (!fieldValue(e, key, v)) return false;
        auto p = v.isString() ? parsePoint(*v.string()) : std::nullopt;
        if (!p) return fail("NSValue with a malformed point");
        out = Value(*p);
        return true;
      }
      return fail("NSValue of a kind other than a point");
    }
    // Comes before the registry, so a dump shows classes the program does not know, runs no
    // factory and ignores the list of allowed classes.
    if (generic) return decodeGeneric(name, e, out);

    if (!info->factoryLooked) {
      info->factory = ClassRegistry::find(name);
      info->factoryLooked = true;
    }
    const ClassRegistry::Factory& factory = info->factory;
    if (!factory) return fail("class " + name + " is not known");
    // Only classes built by a factory are held to the list; the built-in shapes have returned
    // above.
    if (!isAllowed(name)) return fail("class " + name + " is not allowed here");
    // Until the matching pop, the decode calls made by the factory read this object's fields.
    // Nested objects push and pop their own scopes in between.
    scopes.push_back(Scope{e, 0, 0});
    RefPtr<Codable> obj = factory(*static_cast<KeyedUnarchiver*>(owner));
    scopes.pop_back();
    if (!obj) return fail("class " + name + " could not be built");
    out = Value(obj);
    return true;
  }

  // An inline collection as it stands (shown by dump only), bounded like any decoded value.
  bool inlineValue(uint64_t index, size_t level, Value& out) {
    // `level` counts inline nesting, which does not pass through resolve and so is not in `depth`.
    // It also ends the walk when a collection contains itself.
    if (level > plist::kMaxDepth) return fail("nesting too deep");
    const BinaryView::Object o = view.at(index);
    if (!addWeight({1, 0})) return false;
    if (o.kind == Kind::Array) {
      Array items;
      for (uint64_t i = 0; i < o.count; ++i) {
        Value v;
        if (!inlineValue(view.ref(o, i), level + 1, v)) return false;
        items.push_back(std::move(v));
      }
      out = Value(std::move(items));
      return true;
    }
    if (o.kind == Kind::Dict) {
      Dict d;
      for (uint64_t i = 0; i < o.count; ++i) {
        const BinaryView::Object k = view.at(view.ref(o, i));
        if (k.kind != Kind::Ascii && k.kind != Kind::Utf16) return fail("dictionary key is not text");
        Value v;
        if (!inlineValue(view.ref(o, o.count + i), level + 1, v)) return false;
        d.set(view.text(k), std::move(v));
      }
      out = Value(std::move(d));
      return true;
    }
    if (o.kind == Kind::Bad) return fail("damaged property list object");
    // References inside an inline collection are not followed; each element is shown as its own
    // scalar.
    out = view.scalar(o);
    return addWeight(own(out));
  }

  bool decodeGeneric(const std::string& name, const BinaryView::Object& d, Value& out) {
    Dict outDict;
    outDict.set("$class", name);
    for (uint64_t i = 0; i < d.count; ++i) {
      const BinaryView::Object k = view.at(view.ref(d, i));
      if (k.kind != Kind::Ascii && k.kind != Kind::Utf16) return fail("dictionary key is not text");
      const std::string key = view.text(k);
      // The class name already stands under "$class"; this field is only the reference to its
      // description.
      if (key == "$class") continue;
      const uint64_t field = view.ref(d, d.count + i);
      const Kind kind = view.at(field).kind;
      Value v;
      if (kind == Kind::Array || kind == Kind::Dict) {
        if (!inlineValue(field, 0, v)) return false;  // inline collections are shown as they are
      } else if (!resolveField(field, v)) {
        return false;
      }
      // A stored "$$x" shows as "$x". The "$0" of an unkeyed value has a single sign and stays as
      // it is.
      outDict.set(unescapedKey(key), std::move(v));
    }
    out = Value(std::move(outDict));
    return true;
  }

  uint64_t lookup(std::string_view key) {
    Scope& s = scopes.back();
    // A caller's "$class" is searched as "$$class", so the archive's own entries and the unkeyed
    // "$0", "$1" cannot be reached by key. Other keys are compared without building a string.
    if (!key.empty() && key[0] == '$') return find(s.fields, storedKey(key), &s.hint);
    return find(s.fields, key, &s.hint);
  }

  // Decodes one field of the current scope, adding its size to the object being built.
  Value decodeAt(uint64_t field) {
    // A missing key gives null without a failure, while a value that cannot be decoded gives null
    // with one. Callers tell them apart by failed() or containsValue().
    if (field == kNone) return Value();
    size_t before = failures;
    Value out;
    if (!resolveField(field, out) || failures != before) return Value();
    return out;
  }

  // How large the object of a field is, read from its header without building it.
  std::optional<uint64_t> sizeAt(uint64_t field) {
    if (field == kNone) return std::nullopt;
    BinaryView::Object o = view.at(field);
    if (o.kind == Kind::Uid) {
      const uint64_t uid = view.uid(o);
      // A bad reference only means that the size is unknown; no failure is recorded, so asking
      // does not spoil the decoding.
      if (uid == 0 || uid >= objects.count) return std::nullopt;
      o = view.at(objectIndex(uid));
    }
    switch (o.kind) {
      case Kind::Ascii:
      case Kind::Utf16:
      case Kind::Data: return o.count;
      case Kind::Dict: break;
      default: return std::nullopt;
    }
    const uint64_t clsField = find(o, "$class");
    const BinaryView::Object cls = clsField == kNone ? BinaryView::Object{} : view.at(clsField);
    if (cls.kind != Kind::Uid) return std::nullopt;
    const uint64_t clsUid = view.uid(cls);
    // Tested ahead of classInfo, which would record a failure for these same cases.
    if (clsUid == 0 || clsUid >= objects.count || view.at(objectIndex(clsUid)).kind != Kind::Dict) return std::nullopt;
    ClassInfo* info = classInfo(clsUid);
    if (!info) return std::nullopt;
    const char* entry = nullptr;
    switch (info->shape) {
      case Shape::Array: entry = "NS.objects"; break;
      case Shape::Dict: entry = "NS.keys"; break;
      case Shape::String: entry = "NS.string"; break;
      case Shape::Data: entry = "NS.data"; break;
      default: return std::nullopt;
    }
    const uint64_t inner = find(o, entry);
    if (inner == kNone) return 0;
    // Collections give the length of their list without looking at the elements: three entries in
    // NS.keys mean a size of 3.
    if (info->shape == Shape::Array || info->shape == Shape::Dict) {
      const BinaryView::Object list = view.at(inner);
      return list.kind == Kind::Array ? std::optional<uint64_t>(list.count) : std::nullopt;
    }
    return sizeAt(inner);
  }

  // Must hold the present address of the KeyedUnarchiver. The constructor and both moves set it
  // again, since Impl stays where it is while its owner changes.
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

namespace {
bool isBinaryPlist(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && std::string_view(reinterpret_cast<const char*>(bytes.data()), 8) == "bplist00";
}
}  // namespace

std::optional<KeyedUnarchiver> KeyedUnarchiver::open(std::vector<uint8_t>&& bytes, Options options, std::string* error) {
  // Binary input is taken over without a copy. Other input goes to the overload for spans, which
  // converts it and does not come back here.
  if (!isBinaryPlist(bytes)) return open(std::span<const uint8_t>(bytes), std::move(options), error);
  return openOwned(std::move(bytes), std::move(options), error);
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::open(std::span<const uint8_t> bytes, Options options, std::string* error) {
  if (isBinaryPlist(bytes)) return openOwned(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(options), error);
  // Another format (XML, the text form): read as a tree and written out in binary.
  std::string parseError;
  auto parsed = plist::parse(bytes, nullptr, &parseError);
  if (!parsed) {
    if (error) *error = "keyed archive: " + parseError;
    return std::nullopt;
  }
  if (!parsed->isDict()) {
    if (error) *error = "keyed archive: not a dictionary";
    return std::nullopt;
  }
  std::vector<uint8_t> binary = plist::writeBinary(*parsed);
  // An empty result means that the tree could not be written in binary form.
  if (binary.empty()) {
    if (error) *error = "keyed archive: the property list cannot be read as an archive";
    return std::nullopt;
  }
  return openOwned(std::move(binary), std::move(options), error);
}

// Checks the frame of the archive once, so that decoding can rely on it: "$objects" is a non-empty
// array that starts with "$null", and "$top" is a dictionary with text keys. The entries
// themselves are checked only when they are read.
std::optional<KeyedUnarchiver> KeyedUnarchiver::openOwned(std::vector<uint8_t> bytes, Options options, std::string* error) {
  auto impl = std::make_unique<Impl>();
  auto reject = [&](const std::string& reason) -> std::optional<KeyedUnarchiver> {
    if (error) *error = "keyed archive: " + reason;
    return std::nullopt;
  };
  impl->bytes = std::move(bytes);
  std::string viewError;
  // The view is opened on the bytes in their final place. Impl lives on the heap, so moving the
  // KeyedUnarchiver later does not move them.
  if (!impl->view.open(impl->bytes, &viewError)) return reject(viewError);
  BinaryView& view = impl->view;
  const BinaryView::Object root = view.at(view.top());
  if (root.kind != Kind::Dict) return reject(root.kind == Kind::Bad ? "binary plist: damaged top object" : "not a dictionary");
  auto field = [&](const char* key) {
    const uint64_t i = impl->find(root, key);
    return i == kNone ? BinaryView::Object{} : view.at(i);
  };
  const BinaryView::Object archiver = field("$archiver");
  if (!view.textEquals(archiver, kArchiver)) return reject("$archiver is not NSKeyedArchiver");
  const BinaryView::Object version = field("$version");
  if (version.kind != Kind::Integer || view.scalar(version).longLongValue() != kVersion)
    return reject("unsupported $version");
  impl->objects = field("$objects");
  if (impl->objects.kind != Kind::Array || impl->objects.count == 0) return reject("no $objects");
  // resolve treats uid 0 as null without reading the entry, which holds only if this is so.
  if (!view.textEquals(view.at(impl->objectIndex(0)), "$null")) return reject("$objects does not start with $null");
  // Comes before the tables below are sized, so the limit also bounds their memory.
  if (impl->objects.count > options.maxObjects) return reject("too many objects");
  impl->top = field("$top");
  if (impl->top.kind != Kind::Dict) return reject("no $top");
  // dump takes the text of these keys without testing their kind again.
  for (uint64_t i = 0; i < impl->top.count; ++i) {
    const Kind k = view.at(view.ref(impl->top, i)).kind;
    if (k != Kind::Ascii && k != Kind::Utf16) return reject("binary plist: dictionary key is not text");
  }
  const size_t n = impl->objects.count;
  impl->state.assign(n, Impl::kUnseen);
  impl->cache.resize(n);
  impl->weights.resize(n);
  impl->scopes.push_back(Impl::Scope{impl->top, 0, 0});
  if (options.allowedClasses) impl->allowed = options.allowedClasses;
  // Moved last, because the limits and the allowed classes are read from `options` above.
  impl->options = std::move(options);
  return KeyedUnarchiver(std::move(impl));
}

// Tells only whether the key is there: a key that refers to "$null" counts as present.
bool KeyedUnarchiver::containsValue(std::string_view key) const { return impl_->lookup(key) != kNone; }

namespace {
Value numberAt(plist::detail::BinaryView& view, uint64_t field) {
  if (field == kNone) return Value();
  const BinaryView::Object o = view.at(field);
  // Numbers must stand inline. A reference or another kind gives the null Value and no failure, so
  // the plain decode methods cannot tell it from a missing key; decodeNumber can.
  if (o.kind != Kind::Integer && o.kind != Kind::Real && o.kind != Kind::Bool) return Value();
  return view.scalar(o);
}
}  // namespace

int32_t KeyedUnarchiver::decodeInt32(std::string_view key) { return numberAt(impl_->view, impl_->lookup(key)).intValue(); }
int64_t KeyedUnarchiver::decodeInt64(std::string_view key) {
  return numberAt(impl_->view, impl_->lookup(key)).longLongValue();
}
bool KeyedUnarchiver::decodeBool(std::string_view key) { return numberAt(impl_->view, impl_->lookup(key)).boolValue(); }
float KeyedUnarchiver::decodeFloat(std::string_view key) { return numberAt(impl_->view, impl_->lookup(key)).floatValue(); }
double KeyedUnarchiver::decodeDouble(std::string_view key) {
  return numberAt(impl_->view, impl_->lookup(key)).doubleValue();
}

std::optional<Value> KeyedUnarchiver::decodeNumber(std::string_view key) {
  Value v = numberAt(impl_->view, impl_->lookup(key));
  if (!v.isNumber()) return std::nullopt;
  return v;
}

Value KeyedUnarchiver::decodeObject(std::string_view key) { return impl_->decodeAt(impl_->lookup(key)); }

std::optional<uint64_t> KeyedUnarchiver::sizeOf(std::string_view key) { return impl_->sizeAt(impl_->lookup(key)); }

Value KeyedUnarchiver::takeObject(std::string_view key) {
  const uint64_t field = impl_->lookup(key);
  Value out = impl_->decodeAt(field);
  if (field == kNone || out.isNull()) return out;
  const BinaryView::Object f = impl_->view.at(field);
  // An inline value has no uid and therefore no place in the cache to clear.
  if (f.kind != Kind::Uid) return out;
  const uint64_t uid = impl_->view.uid(f);
  if (uid > 0 && uid < impl_->state.size() && impl_->state[uid] == Impl::kDone) {
    // Slot and state change together: a slot emptied under kDone would hand null to later
    // references. As kUnseen, the object is decoded afresh if it is asked for again. The objects
    // inside it stay cached.
    impl_->cache[uid] = Value();
    impl_->state[uid] = Impl::kUnseen;
  }
  return out;
}

Value KeyedUnarchiver::decodeObjectOfClasses(std::string_view key, std::initializer_list<std::string_view> classes) {
  auto saved = impl_->allowed;
  std::vector<std::string> narrowed;
  for (auto c : classes) {
    std::string name(c);
    // A nested call can only narrow the list: with A and B allowed, asking for B and C leaves B.
    if (impl_->isAllowed(name)) narrowed.push_back(std::move(name));
  }
  impl_->allowed = std::move(narrowed);
  // The narrowed list holds for everything decoded inside this object too, then the former one is
  // put back.
  Value out = decodeObject(key);
  impl_->allowed = std::move(saved);
  return out;
}

Value KeyedUnarchiver::decodeObject() {
  auto& scope = impl_->scopes.back();
  std::string key = "$" + std::to_string(scope.unkeyed++);
  // Asks for "$0", then "$1" and so on, through find directly: lookup would escape the key to
  // "$$0". The number moves on even when nothing is found.
  return impl_->decodeAt(impl_->find(scope.fields, key, &scope.hint));
}

bool KeyedUnarchiver::failed() const { return impl_->failures != 0; }
const std::string& KeyedUnarchiver::error() const { return impl_->error; }

void KeyedUnarchiver::noteUnusable(std::string what) {
  if (impl_->unusable.size() < kMaxNotes) impl_->unusable.push_back(std::move(what));
  else if (impl_->unusable.size() == kMaxNotes) impl_->unusable.push_back("and more values that cannot be used");
}
const std::vector<std::string>& KeyedUnarchiver::unusable() const { return impl_->unusable; }

std::optional<Value> KeyedUnarchiver::unarchiveObjectWithData(std::span<const uint8_t> bytes, std::string* error) {
  return unarchiveObjectWithData(bytes, Options{}, error);
}

std::optional<Value> KeyedUnarchiver::unarchiveObjectWithData(std::span<const uint8_t> bytes, Options options,
                                                              std::string* error) {
  auto coder = open(bytes, std::move(options), error);
  if (!coder) return std::nullopt;
  // Asked first because decodeObject gives null both for a missing root and for a root that is
  // null.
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
  Impl& impl = *coder->impl_;
  // Must be set before the first value is decoded, since the cache would keep objects built the
  // other way.
  impl.generic = true;
  Dict top;
  for (uint64_t i = 0; i < impl.top.count; ++i) {
    const BinaryView::Object k = impl.view.at(impl.view.ref(impl.top, i));
    Value v = impl.decodeAt(impl.view.ref(impl.top, impl.top.count + i));
    // The first value that fails ends the dump; no partial result is returned.
    if (coder->failed()) {
      if (error) *error = coder->error();
      return std::nullopt;
    }
    top.set(impl.view.text(k), std::move(v));
  }
  return Value(std::move(top));
}

}  // namespace fnd
