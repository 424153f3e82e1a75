#pragma once
// Keyed archives in the platform's own format, so the save file and the farm snapshot read and
// write the same bytes as the platform's archiver: a binary property list
//   { "$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {key: UID}, "$objects": [...] }
// whose "$objects" starts with "$null" and holds every object once, referenced by UID.
//
// Value kinds in "$objects": texts, numbers, booleans and data inline; arrays as
// NSMutableArray {"NS.objects"}; dictionaries as NSMutableDictionary {"NS.keys", "NS.objects"}
// (text or number keys); dates as NSDate {"NS.time"}; points as NSValue {"NS.special": 1,
// "NS.pointval": "{x, y}"}; the program's Codable objects under their own class names.
// Reading also takes NSArray, NSDictionary, NSSet, NSMutableSet, NSOrderedSet (as arrays),
// NSString/NSMutableString {"NS.string"}, NSData/NSMutableData {"NS.data"}, NSNull and
// NSValue {"NS.cgpointval"}.
//
// Keys are the coder's own; a key that starts with '$' is stored with one more '$', and
// objects encoded without a key take the keys "$0", "$1", ... of their scope.
//
// The reader is written for hostile input (a friend's farm comes from another device): only
// classes registered in ClassRegistry and allowed for the call are built, nesting depth and
// object count are bounded, every UID is range-checked and an object graph with a cycle is
// rejected. Failures never throw: decode calls give null / 0 and error() says why.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Codable.h"
#include "foundation/Plist.h"
#include "foundation/Value.h"

namespace fnd {

class KeyedUnarchiver;

// Factories that build the program's own classes back from an archive, by class name.
class ClassRegistry {
 public:
  // Builds the object from the coder (positioned on the object's own keys); nullptr fails
  // the decode of that object.
  using Factory = std::function<RefPtr<Codable>(KeyedUnarchiver&)>;
  static void add(std::string name, Factory factory);
  static bool contains(std::string_view name);
  static Factory find(std::string_view name);
};

class KeyedArchiver {
 public:
  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  // Each writes into the current scope: the archive's top, or the object being encoded.
  void encodeInt32(std::string_view key, int32_t value);
  void encodeInt64(std::string_view key, int64_t value);
  void encodeBool(std::string_view key, bool value);
  void encodeFloat(std::string_view key, float value);
  void encodeDouble(std::string_view key, double value);
  // Texts, numbers, data, dates, arrays, dictionaries, points, null and Codable objects.
  void encodeObject(std::string_view key, const Value& value);
  // A list or map written without first copying it into a Value: it must stay alive and
  // unchanged until finish().
  void encodeObject(std::string_view key, const Array& list);
  void encodeObject(std::string_view key, const Dict& map);
  // Without a key: the next of "$0", "$1", ... of the scope.
  void encodeObject(const Value& value);

  // The archive bytes (binary unless asked for XML); empty when something could not be
  // encoded (the reason is logged and kept in error()).
  std::vector<uint8_t> finish(plist::Format format = plist::Format::Binary);
  bool failed() const;
  const std::string& error() const;

  // An archive of one object under the top key "root".
  static std::vector<uint8_t> archivedDataWithRootObject(const Value& root,
                                                         plist::Format format = plist::Format::Binary);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class KeyedUnarchiver {
 public:
  struct Options {
    // The program's classes that may be built; nullopt allows every registered class.
    // The standard value classes (texts, numbers, collections, dates, data, points) are
    // always allowed.
    std::optional<std::vector<std::string>> allowedClasses;
    size_t maxDepth = 256;
    // Most objects the archive may hold.
    size_t maxObjects = 1u << 20;
    // Most bytes of texts and data a decoded value may expand to (a shared object counted at
    // each place it appears).
    uint64_t maxExpandedBytes = 64ull << 20;
  };

  // nullopt (and a logged reason in *error) when the bytes are not a keyed archive.
  static std::optional<KeyedUnarchiver> open(std::span<const uint8_t> bytes, Options options, std::string* error = nullptr);
  static std::optional<KeyedUnarchiver> open(std::span<const uint8_t> bytes, std::string* error = nullptr);
  // The same, keeping the caller's bytes without a copy (a large archive is not held twice).
  static std::optional<KeyedUnarchiver> open(std::vector<uint8_t>&& bytes, Options options, std::string* error = nullptr);

  KeyedUnarchiver(KeyedUnarchiver&&) noexcept;
  KeyedUnarchiver& operator=(KeyedUnarchiver&&) noexcept;
  ~KeyedUnarchiver();

  // Keyed decoding in the current scope (the top, or the object a factory is building).
  // Absent keys and values of the wrong kind give 0 / false.
  bool containsValue(std::string_view key) const;
  int32_t decodeInt32(std::string_view key);
  int64_t decodeInt64(std::string_view key);
  bool decodeBool(std::string_view key);
  float decodeFloat(std::string_view key);
  double decodeDouble(std::string_view key);
  // The number (integer, real or boolean) stored under the key, as the calls above read it;
  // nothing when the key is absent or holds something else.
  std::optional<Value> decodeNumber(std::string_view key);
  // Null when absent or when the object cannot be decoded (then error() tells why).
  Value decodeObject(std::string_view key);
  // How large the object under the key is, without building it: the characters of a text
  // (UTF-16 units when it is not ASCII), the bytes of data, the entries of a list, set or map.
  // Nothing when the key is absent or holds something else. A reader checks its bounds here
  // before it decodes an object that may be huge.
  std::optional<uint64_t> sizeOf(std::string_view key);
  // As decodeObject, for a caller that keeps the value as its own: the reader lets go of it, so
  // the caller can change or move it without a copy (another reference to the same object in the
  // archive decodes it anew).
  Value takeObject(std::string_view key);
  // The same, building only the listed classes of the program (besides the standard ones),
  // here and in everything this object holds.
  Value decodeObjectOfClasses(std::string_view key, std::initializer_list<std::string_view> classes);
  // The next object encoded without a key ("$0", "$1", ...).
  Value decodeObject();

  bool failed() const;
  const std::string& error() const;

  // A reader that finds a value it cannot use (of the wrong kind) notes it here and reads on
  // without it; the archive has not failed, but whoever keeps the bytes should know.
  void noteUnusable(std::string what);
  const std::vector<std::string>& unusable() const;

  // The object under "root"; nullopt when the archive is damaged, has no root, or the root
  // cannot be decoded.
  static std::optional<Value> unarchiveObjectWithData(std::span<const uint8_t> bytes, Options options,
                                                      std::string* error = nullptr);
  static std::optional<Value> unarchiveObjectWithData(std::span<const uint8_t> bytes, std::string* error = nullptr);

  // Every top entry resolved for inspection, whatever its classes: objects of classes other
  // than the standard ones become dictionaries with "$class" (the class name) and their keys.
  static std::optional<Value> dump(std::span<const uint8_t> bytes, std::string* error = nullptr);

 private:
  struct Impl;
  explicit KeyedUnarchiver(std::unique_ptr<Impl> impl);
  static std::optional<KeyedUnarchiver> openOwned(std::vector<uint8_t> bytes, Options options, std::string* error);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
