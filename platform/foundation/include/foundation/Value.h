#pragma once
// The program's object model for property lists, keyed archives, data tables and replies:
// a tagged value (null, bool, 32/64-bit integer, float/double, text, bytes, date, array,
// dictionary, point, or one of the program's own Codable objects).
//
// Values copy cheaply: arrays and dictionaries are shared until one copy is changed
// (copy on write through mutableArray()/mutableDict()). Dictionaries keep insertion order and
// take text or number keys (a number key 1 finds the entry stored under 1.0, as on the platform).
// Conversions (intValue, boolValue ...) follow the platform's text and number rules.
// Like any container, a Value that one thread changes must not be read or copied by another
// at the same time without a lock.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/Codable.h"
#include "foundation/Date.h"
#include "foundation/Ref.h"

namespace fnd {

struct Point {
  double x = 0;
  double y = 0;
  constexpr bool operator==(const Point&) const = default;
};

class Value;
class Dict;
using Array = std::vector<Value>;
using Data = std::vector<uint8_t>;

class Value {
 public:
  enum class Kind { Null, Bool, Integer, Real, String, Data, Date, Array, Dict, Point, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  // Integers: types up to 32 bits are 32-bit values, wider ones 64-bit (the width only decides
  // how a coder writes them; comparisons and conversions ignore it).
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T i) : v_(Int{static_cast<int64_t>(i), !(sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>))}) {}
  Value(double d) : v_(Real{d, false}) {}
  Value(float f) : v_(Real{f, true}) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Data d) : v_(std::move(d)) {}
  Value(Date d) : v_(d) {}
  Value(Array a);
  Value(Dict d);
  Value(Point p) : v_(p) {}
  Value(RefPtr<Codable> o) : v_(std::move(o)) {}
  template <typename T>
    requires std::derived_from<T, Codable>
  Value(const RefPtr<T>& o) : v_(RefPtr<Codable>(o.get())) {}

  static Value int32(int32_t i) { Value v; v.v_ = Int{i, false}; return v; }
  static Value int64(int64_t i) { Value v; v.v_ = Int{i, true}; return v; }
  static Value float32(float f) { return Value(f); }
  static Value real(double d) { return Value(d); }
  static Value array(std::initializer_list<Value> items);
  // dict({{"a", 1}, {"b", 2}}): pairs of key and value, in order.
  static Value dict(std::initializer_list<std::pair<Value, Value>> entries);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInteger() const { return kind() == Kind::Integer; }
  bool isReal() const { return kind() == Kind::Real; }
  // Bool, integer or real: what the platform boxes as a number.
  bool isNumber() const { return isBool() || isInteger() || isReal(); }
  bool isString() const { return kind() == Kind::String; }
  bool isData() const { return kind() == Kind::Data; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isDict() const { return kind() == Kind::Dict; }
  bool isPoint() const { return kind() == Kind::Point; }
  bool isObject() const { return kind() == Kind::Object; }
  // For integers: written as 64 bits. For reals: a 32-bit float.
  bool isWide() const;
  bool isFloat() const;

  // Conversions with the platform's rules:
  //  - text: the integer (or decimal number) at the head of the text, leading blanks and a sign
  //    allowed, 0 when there is none; out-of-range integers clamp;
  //  - text boolValue: true when, after blanks, a sign and leading zeros, the text starts with
  //    'Y', 'y', 'T', 't' or a digit 1-9 ("YES", "true", "1", "007");
  //  - reals truncate toward zero and clamp; bools are 0 or 1; anything else is 0 / false.
  int32_t intValue() const;
  int64_t longLongValue() const;
  double doubleValue() const;
  float floatValue() const;
  bool boolValue() const;
  // Text as is; numbers in the platform's description ("1", "1.5", bools "1"/"0"); dates as
  // "2001-01-01 00:00:00 +0000"; data as "<0a1b>"; points as "{x, y}"; null as "".
  std::string stringValue() const;

  // Typed access: nullptr when the value is of another kind.
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const Data* data() const { return std::get_if<Data>(&v_); }
  const Date* date() const { return std::get_if<Date>(&v_); }
  const Point* point() const { return std::get_if<Point>(&v_); }
  const Array* array() const;
  const Dict* dict() const;
  Codable* object() const;
  template <typename T>
  T* objectAs() const { return dynamic_cast<T*>(object()); }
  // Mutable access to a collection, unsharing it first; nullptr when not that kind.
  Array* mutableArray();
  Dict* mutableDict();

  // Shorthands: the entry for a key of a dictionary, or the element of an array; a shared null
  // when this is not a dictionary/array or the entry is missing.
  const Value& get(const Value& key) const;
  const Value& at(size_t index) const;
  // Elements of an array or entries of a dictionary; 0 for anything else.
  size_t count() const;

  // Equality like the platform's isEqual: numbers by value (1 == 1.0 == true), texts and data
  // by bytes, arrays in order, dictionaries by content whatever the order, objects by isEqual.
  bool operator==(const Value& other) const;

  // The class name the platform would report ("NSString", "NSNumber", "NSMutableArray" ...),
  // or the object's own class name; for diagnostics and allow-lists.
  std::string typeName() const;

  static const Value& null();

 private:
  struct Int {
    int64_t v;
    bool wide;
  };
  struct Real {
    double v;
    bool isFloat;
  };
  std::variant<std::monostate, bool, Int, Real, std::string, Data, Date, std::shared_ptr<Array>,
               std::shared_ptr<Dict>, Point, RefPtr<Codable>>
      v_;
};

// An insertion-ordered dictionary with text or number keys (other kinds of key work too, by
// their text form). Setting an existing key keeps its place.
class Dict {
 public:
  using Entry = std::pair<Value, Value>;
  Dict() = default;
  Dict(std::initializer_list<Entry> entries);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  Value* find(const Value& key);
  const Value* find(const Value& key) const;
  bool contains(const Value& key) const { return find(key) != nullptr; }
  // The entry for key, inserted as null when missing.
  Value& operator[](const Value& key);
  // The entry for key, or a shared null.
  const Value& get(const Value& key) const;
  void set(const Value& key, Value value);
  bool erase(const Value& key);
  void clear();
  void reserve(size_t n);
  Array keys() const;
  Array values() const;

  bool operator==(const Dict& other) const;

 private:
  // Small dictionaries (an archived object's fields) are searched in order, which is faster
  // than building index keys; larger ones keep a hash index.
  static constexpr size_t kLinearLimit = 16;
  static constexpr size_t npos = static_cast<size_t>(-1);
  static std::string indexKey(const Value& key);
  size_t locate(const Value& key) const;
  void rebuildIndex();
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
};

// Writes the value's description (texts quoted inside collections) for logs and test output.
std::ostream& operator<<(std::ostream& out, const Value& value);
inline void PrintTo(const Value& value, std::ostream* out) { *out << value; }

// Small helpers over arrays of dictionaries (data-table rows).
namespace coll {
Array filter(const Array& items, const std::function<bool(const Value&)>& keep);
// Sorts by the value of `key` in each element (numbers by value, texts by bytes), stable.
void stableSortByKey(Array& items, std::string_view key, bool ascending = true);
// The first element whose `key` holds the integer `equals` (the "id = %d" lookup).
const Value* firstWhere(const Array& items, std::string_view key, int64_t equals);
}  // namespace coll

}  // namespace fnd
