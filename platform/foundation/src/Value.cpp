#include "foundation/Value.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <ostream>

#include "foundation/Clock.h"
#include "foundation/Str.h"

namespace fnd {

// ---------------------------------------------------------------------------------------------
// Date

namespace {
std::mutex& nowMutex() {
  static std::mutex m;
  return m;
}
Date::NowSource& nowSource() {
  static Date::NowSource source;
  return source;
}
}  // namespace

Date Date::now() {
  {
    std::lock_guard<std::mutex> lock(nowMutex());
    if (nowSource()) return nowSource()();
  }
  // The program's one clock (the system clock unless another is installed).
  return Clock::shared().now();
}

Date::NowSource Date::setNowSource(NowSource source) {
  std::lock_guard<std::mutex> lock(nowMutex());
  NowSource old = std::move(nowSource());
  nowSource() = std::move(source);
  return old;
}

// ---------------------------------------------------------------------------------------------
// Value

namespace {

int64_t clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

int32_t clampToInt32(int64_t i) {
  if (i > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (i < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(i);
}

// Numbers compare exactly: an integer against a real only when the real is integral.
int compareNumbers(const Value& a, const Value& b) {
  bool aInt = !a.isReal(), bInt = !b.isReal();
  if (aInt && bInt) {
    int64_t x = a.longLongValue(), y = b.longLongValue();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  double x = a.doubleValue(), y = b.doubleValue();
  if (aInt != bInt) {
    // Compare an int64 with a double without losing the low bits of the int.
    int64_t i = aInt ? a.longLongValue() : b.longLongValue();
    double d = aInt ? y : x;
    int sign = aInt ? 1 : -1;
    if (std::isnan(d)) return 1;
    if (d >= 9223372036854775808.0) return -sign;
    if (d < -9223372036854775808.0) return sign;
    double fl = std::floor(d);
    int64_t di = static_cast<int64_t>(fl);
    if (i < di) return -sign;
    if (i > di) return sign;
    return fl == d ? 0 : -sign;
  }
  if (x < y) return -1;
  if (x > y) return 1;
  if (x == y) return 0;
  return std::isnan(x) ? (std::isnan(y) ? 0 : 1) : -1;
}

std::string formatReal(double d, bool isFloat) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[64];
  if (isFloat) {
    std::snprintf(buf, sizeof buf, "%.7g", d);
    if (static_cast<float>(std::strtod(buf, nullptr)) != static_cast<float>(d))
      std::snprintf(buf, sizeof buf, "%.9g", d);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", d);
    if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17g", d);
  }
  return buf;
}

std::string describeDate(const Date& d) {
  double u = std::floor(d.unix());
  if (!std::isfinite(u) || std::fabs(u) > 1e14) return "(date out of range)";
  std::time_t t = static_cast<std::time_t>(u);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

Value::Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
Value::Value(Dict d) : v_(std::make_shared<Dict>(std::move(d))) {}

Value Value::array(std::initializer_list<Value> items) { return Value(Array(items)); }
Value Value::dict(std::initializer_list<std::pair<Value, Value>> entries) { return Value(Dict(entries)); }

bool Value::isWide() const {
  auto* i = std::get_if<Int>(&v_);
  return i && i->wide;
}

bool Value::isFloat() const {
  auto* r = std::get_if<Real>(&v_);
  return r && r->isFloat;
}

int64_t Value::longLongValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Integer: return std::get<Int>(v_).v;
    case Kind::Real: return clampToInt64(std::get<Real>(v_).v);
    case Kind::String: return str::longLongValue(std::get<std::string>(v_));
    default: return 0;
  }
}

int32_t Value::intValue() const {
  switch (kind()) {
    case Kind::Integer: return static_cast<int32_t>(std::get<Int>(v_).v);  // low 32 bits, as the platform
    case Kind::Real: return clampToInt32(clampToInt64(std::get<Real>(v_).v));
    case Kind::String: return str::intValue(std::get<std::string>(v_));
    default: return static_cast<int32_t>(longLongValue());
  }
}

double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Kind::Integer: return static_cast<double>(std::get<Int>(v_).v);
    case Kind::Real: return std::get<Real>(v_).v;
    case Kind::String: return str::doubleValue(std::get<std::string>(v_));
    case Kind::Date: return std::get<Date>(v_).sinceReference2001();
    default: return 0;
  }
}

float Value::floatValue() const {
  double d = doubleValue();
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

bool Value::boolValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_);
    case Kind::Integer: return std::get<Int>(v_).v != 0;
    case Kind::Real: return std::get<Real>(v_).v != 0;
    case Kind::String: return str::boolValue(std::get<std::string>(v_));
    default: return false;
  }
}

std::string Value::stringValue() const {
  switch (kind()) {
    case Kind::Null: return "";
    case Kind::Bool: return std::get<bool>(v_) ? "1" : "0";
    case Kind::Integer: return std::to_string(std::get<Int>(v_).v);
    case Kind::Real: return formatReal(std::get<Real>(v_).v, std::get<Real>(v_).isFloat);
    case Kind::String: return std::get<std::string>(v_);
    case Kind::Data: {
      const Data& d = std::get<Data>(v_);
      return "<" + str::hex(d) + ">";
    }
    case Kind::Date: return describeDate(std::get<Date>(v_));
    case Kind::Point: {
      const Point& p = std::get<Point>(v_);
      return "{" + formatReal(p.x, false) + ", " + formatReal(p.y, false) + "}";
    }
    case Kind::Array: {
      std::string out = "(";
      bool first = true;
      for (const Value& v : *array()) {
        out += first ? "" : ", ";
        first = false;
        out += v.isString() ? "\"" + *v.string() + "\"" : v.stringValue();
      }
      return out + ")";
    }
    case Kind::Dict: {
      std::string out = "{";
      for (const auto& [k, v] : *dict()) {
        out += k.stringValue() + " = " + (v.isString() ? "\"" + *v.string() + "\"" : v.stringValue()) + "; ";
      }
      return out + "}";
    }
    case Kind::Object: {
      Codable* o = object();
      return o ? "<" + o->className() + ">" : "";
    }
  }
  return "";
}

const Array* Value::array() const {
  auto* p = std::get_if<std::shared_ptr<Array>>(&v_);
  return p ? p->get() : nullptr;
}

const Dict* Value::dict() const {
  auto* p = std::get_if<std::shared_ptr<Dict>>(&v_);
  return p ? p->get() : nullptr;
}

Codable* Value::object() const {
  auto* p = std::get_if<RefPtr<Codable>>(&v_);
  return p ? p->get() : nullptr;
}

Array* Value::mutableArray() {
  auto* p = std::get_if<std::shared_ptr<Array>>(&v_);
  if (!p) return nullptr;
  if (p->use_count() > 1) *p = std::make_shared<Array>(**p);
  return p->get();
}

Dict* Value::mutableDict() {
  auto* p = std::get_if<std::shared_ptr<Dict>>(&v_);
  if (!p) return nullptr;
  if (p->use_count() > 1) *p = std::make_shared<Dict>(**p);
  return p->get();
}

const Value& Value::null() {
  static const Value n;
  return n;
}

const Value& Value::get(const Value& key) const {
  const Dict* d = dict();
  return d ? d->get(key) : null();
}

const Value& Value::at(size_t index) const {
  const Array* a = array();
  return a && index < a->size() ? (*a)[index] : null();
}

size_t Value::count() const {
  if (const Array* a = array()) return a->size();
  if (const Dict* d = dict()) return d->size();
  return 0;
}

bool Value::operator==(const Value& other) const {
  if (isNumber() && other.isNumber()) return compareNumbers(*this, other) == 0;
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Null: return true;
    case Kind::String: return *string() == *other.string();
    case Kind::Data: return *data() == *other.data();
    case Kind::Date: return *date() == *other.date();
    case Kind::Point: return *point() == *other.point();
    case Kind::Array: return array() == other.array() || *array() == *other.array();
    case Kind::Dict: return dict() == other.dict() || *dict() == *other.dict();
    case Kind::Object: {
      Codable* a = object();
      Codable* b = other.object();
      if (a == b) return true;
      return a && b && a->isEqual(*b);
    }
    default: return false;
  }
}

std::string Value::typeName() const {
  switch (kind()) {
    case Kind::Null: return "NSNull";
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Real: return "NSNumber";
    case Kind::String: return "NSString";
    case Kind::Data: return "NSData";
    case Kind::Date: return "NSDate";
    case Kind::Array: return "NSArray";
    case Kind::Dict: return "NSDictionary";
    case Kind::Point: return "NSValue";
    case Kind::Object: {
      Codable* o = object();
      return o ? o->className() : "NSNull";
    }
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Dict

Dict::Dict(std::initializer_list<Entry> entries) {
  for (const auto& [k, v] : entries) set(k, v);
}

std::string Dict::indexKey(const Value& key) {
  if (const std::string* s = key.string()) {
    std::string k;
    k.reserve(s->size() + 1);
    k += 's';
    k += *s;
    return k;
  }
  if (key.isNumber()) {
    // Integral numbers share one form whatever their kind, so 1, 1.0 and true meet.
    if (!key.isReal()) return "i" + std::to_string(key.longLongValue());
    double d = key.doubleValue();
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) return "i" + std::to_string(static_cast<int64_t>(d));
    return "d" + formatReal(d, false);
  }
  return std::to_string(static_cast<int>(key.kind())) + key.stringValue();
}

namespace {
// Key equality as the index sees it, without building index texts.
bool sameKey(const Value& a, const Value& b) {
  const std::string* x = a.string();
  const std::string* y = b.string();
  if (x || y) return x && y && *x == *y;
  if (a.isNumber() && b.isNumber()) return compareNumbers(a, b) == 0;
  return a.kind() == b.kind() && a.stringValue() == b.stringValue();
}
}  // namespace

size_t Dict::locate(const Value& key) const {
  if (index_.empty()) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (sameKey(entries_[i].first, key)) return i;
    return npos;
  }
  auto it = index_.find(indexKey(key));
  return it == index_.end() ? npos : it->second;
}

void Dict::rebuildIndex() {
  index_.clear();
  if (entries_.size() <= kLinearLimit) return;
  index_.reserve(entries_.size() * 2);
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(indexKey(entries_[i].first), i);
}

Value* Dict::find(const Value& key) {
  size_t i = locate(key);
  return i == npos ? nullptr : &entries_[i].second;
}

const Value* Dict::find(const Value& key) const {
  size_t i = locate(key);
  return i == npos ? nullptr : &entries_[i].second;
}

Value& Dict::operator[](const Value& key) {
  size_t i = locate(key);
  if (i != npos) return entries_[i].second;
  entries_.emplace_back(key, Value());
  if (!index_.empty()) index_.emplace(indexKey(key), entries_.size() - 1);
  else if (entries_.size() > kLinearLimit) rebuildIndex();
  return entries_.back().second;
}

const Value& Dict::get(const Value& key) const {
  const Value* v = find(key);
  return v ? *v : Value::null();
}

void Dict::set(const Value& key, Value value) { (*this)[key] = std::move(value); }

bool Dict::erase(const Value& key) {
  size_t pos = locate(key);
  if (pos == npos) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
  if (index_.empty()) return true;
  // The index follows the entries without being made again: the entry's key goes, the entries
  // after it move down one (a small dictionary goes back to being searched in order).
  if (entries_.size() <= kLinearLimit) {
    index_.clear();
    return true;
  }
  index_.erase(indexKey(key));
  for (auto& [k, i] : index_)
    if (i > pos) --i;
  return true;
}

void Dict::clear() {
  entries_.clear();
  index_.clear();
}

void Dict::reserve(size_t n) { entries_.reserve(n); }

Array Dict::keys() const {
  Array out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

Array Dict::values() const {
  Array out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.second);
  return out;
}

bool Dict::operator==(const Dict& other) const {
  if (size() != other.size()) return false;
  for (const auto& [k, v] : entries_) {
    const Value* o = other.find(k);
    if (!o || !(*o == v)) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
  if (value.isString()) return out << '"' << *value.string() << '"';
  return out << value.stringValue();
}

// ---------------------------------------------------------------------------------------------
// coll

namespace coll {

Array filter(const Array& items, const std::function<bool(const Value&)>& keep) {
  Array out;
  for (const Value& v : items)
    if (keep(v)) out.push_back(v);
  return out;
}

namespace {
// Orders numbers by value, texts by bytes; numbers before texts before anything else.
bool lessForSort(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return compareNumbers(a, b) < 0;
  if (a.isString() && b.isString()) return *a.string() < *b.string();
  if (a.isDate() && b.isDate()) return *a.date() < *b.date();
  auto rank = [](const Value& v) { return v.isNumber() ? 0 : v.isString() ? 1 : 2; };
  return rank(a) < rank(b);
}
}  // namespace

void stableSortByKey(Array& items, std::string_view key, bool ascending) {
  Value k(key);
  std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) {
    return ascending ? lessForSort(a.get(k), b.get(k)) : lessForSort(b.get(k), a.get(k));
  });
}

const Value* firstWhere(const Array& items, std::string_view key, int64_t equals) {
  Value k(key);
  Value want(equals);
  for (const Value& v : items) {
    const Value& field = v.get(k);
    if (field.isNumber() && field == want) return &v;
  }
  return nullptr;
}

}  // namespace coll

}  // namespace fnd
