#include "foundation/UserDefaults.h"

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace fnd {

namespace {
constexpr const char* kTag = "defaults";

// Whether the value can be stored in a property list.
bool storable(const Value& v, size_t depth = 0) {
  if (depth > plist::kMaxDepth) return false;
  switch (v.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Object: return false;
    case Value::Kind::Array:
      for (const Value& item : *v.array())
        if (!storable(item, depth + 1)) return false;
      return true;
    case Value::Kind::Dict:
      for (const auto& [k, item] : *v.dict())
        if (!(k.isString() || k.isNumber()) || !storable(item, depth + 1)) return false;
      return true;
    default: return true;
  }
}
}  // namespace

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(files::home() / "Library" / "Preferences" / "mirel.plist");
  return defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

void UserDefaults::load() {
  values_.clear();
  dirty_ = false;
  if (!files::exists(file_)) return;
  auto bytes = files::readAll(file_);
  std::string error;
  std::optional<Value> parsed;
  if (bytes) parsed = plist::parse(*bytes, nullptr, &error);
  else error = "unreadable";
  if (parsed && parsed->isDict()) {
    values_ = *parsed->dict();
    return;
  }
  if (parsed) error = "not a dictionary";
  logError(kTag, "preferences ", file_.string(), " are damaged (", error, "); starting empty, the old file kept as .bad");
  std::filesystem::path bad = file_;
  bad += ".bad";
  files::remove(bad);
  files::move(file_, bad);
}

void UserDefaults::reload() {
  std::lock_guard<std::mutex> lock(mutex_);
  load();
}

Value UserDefaults::object(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.get(Value(key));
}

int64_t UserDefaults::integer(std::string_view key) const {
  Value v = object(key);
  return v.isNumber() || v.isString() ? v.longLongValue() : 0;
}

double UserDefaults::real(std::string_view key) const {
  Value v = object(key);
  return v.isNumber() || v.isString() ? v.doubleValue() : 0;
}

bool UserDefaults::boolean(std::string_view key) const {
  Value v = object(key);
  return v.isNumber() || v.isString() ? v.boolValue() : false;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  Value v = object(key);
  if (v.isString() || v.isNumber()) return v.stringValue();
  return std::nullopt;
}

bool UserDefaults::contains(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.contains(Value(key));
}

void UserDefaults::set(std::string_view key, Value value) {
  if (value.isNull()) return remove(key);
  if (!storable(value)) {
    logError(kTag, "cannot store a value of kind ", value.typeName(), " for \"", key, "\"");
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  values_.set(Value(key), std::move(value));
  dirty_ = true;
}

void UserDefaults::remove(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (values_.erase(Value(key))) dirty_ = true;
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dirty_) return true;
  if (!files::createDirectories(file_.parent_path())) return false;
  auto bytes = plist::writeBinary(Value(values_));
  if (bytes.empty() || !files::writeAtomically(file_, bytes, files::Access::Private)) return false;
  dirty_ = false;
  return true;
}

}  // namespace fnd
