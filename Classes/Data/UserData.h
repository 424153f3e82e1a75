#pragma once
// UserData: the one persistent record of the player. Everything the game remembers from one run
// to the next lives here; User writes it into the save file under the key "settings".
//
// The members, their kinds, archive keys, defaults and load fallbacks are listed once in
// UserDataMembers.h. Every member has a getter of its own name and a setter `set` + Name; list
// and map members also have a mutable getter for changes in place. The setters of Gold, Jewel,
// XP, mushroomMirel and poppedMushrooms store 0 for a negative value, and changes of Gold, Jewel,
// Lv and XP are reported to the observers registered with observe().

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Data/UserDataKinds.h"
#include "Data/UserDataMembers.h"
#include "foundation/Codable.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

// The C library may define major() and minor() as macros; the record has members of those names.
#ifdef major
#undef major
#endif
#ifdef minor
#undef minor
#endif

class UserData : public fnd::Codable {
 public:
  // A new record with every default (init).
  UserData();
  // A record loaded from a keyed archive by the load rules (initWithCoder). Missing keys take
  // their absent values; nothing here fails.
  static fnd::RefPtr<UserData> initWithCoder(fnd::KeyedUnarchiver& coder);
  // Writes every archived member under its archive key with its archive kind.
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  std::string className() const override { return "UserData"; }
  bool isEqual(const fnd::Codable& other) const override;

  // Registers the class with the keyed-archive reader (idempotent).
  static void registerClass();

  // Where a new record takes its localized farm name and its table-set version from. Without a
  // farm-name source the name is the text key "fa1_text2"; without a version source the version
  // is that of the last row of the data-table store's "PlistVersion" (0.0.0 when it has none).
  struct Environment {
    std::function<std::string()> defaultFarmName;
    // major, minor, build of the last row of "PlistVersion", or nothing.
    std::function<std::optional<std::vector<int32_t>>()> packageVersion;
  };
  static void setEnvironment(Environment environment);
  // major, minor and build ("buid") of the last row of "PlistVersion"; nothing when it has no rows.
  static std::optional<std::vector<int32_t>> versionFromRows(const fnd::Array& rows);

  // Change reports for "Gold", "Jewel", "Lv" and "XP": (key path, old value, new value).
  using Observer = std::function<void(std::string_view keyPath, int64_t oldValue, int64_t newValue)>;
  using ObserverToken = uint64_t;
  ObserverToken observe(std::string keyPath, Observer observer);
  void unobserve(ObserverToken token);

  // Locks that the users of plowCue and activityData take while they read or change them
  // (background work shares these two lists).
  std::recursive_mutex& plowCueLock() const { return plowCueLock_; }
  std::recursive_mutex& activityDataLock() const { return activityDataLock_; }

  // One row per member, in table order: for the JSON dump, mirelctl's --set and tests.
  struct MemberInfo {
    const char* name;
    const char* archiveKey;  // "" for the member that is never archived
    const char* kind;
    bool archived;
    fnd::Value (*get)(const UserData&);
    bool (*set)(UserData&, const fnd::Value&);  // false when the value does not fit the kind
    mirel::userdata::Limit limit;                // what a player's record can need
  };
  static const std::vector<MemberInfo>& members();
  static const MemberInfo* member(std::string_view name);

#define MIREL_UD_MUTABLE_Int32(n, t)
#define MIREL_UD_MUTABLE_Int32Clamp(n, t)
#define MIREL_UD_MUTABLE_Int64(n, t)
#define MIREL_UD_MUTABLE_Int64Clamp(n, t)
#define MIREL_UD_MUTABLE_Int64Observed(n, t)
#define MIREL_UD_MUTABLE_LvInt(n, t)
#define MIREL_UD_MUTABLE_IntAsDouble(n, t)
#define MIREL_UD_MUTABLE_Bool(n, t)
#define MIREL_UD_MUTABLE_Float(n, t)
#define MIREL_UD_MUTABLE_String(n, t)
#define MIREL_UD_MUTABLE_OptString(n, t)
#define MIREL_UD_MUTABLE_Date(n, t)
#define MIREL_UD_MUTABLE_List(n, t) t& n() { return n##_; }
#define MIREL_UD_MUTABLE_Map(n, t) t& n() { return n##_; }
#define MIREL_UD_MUTABLE_TileMap(n, t) t& n() { return n##_; }
#define MIREL_UD_MUTABLE_MemoryList(n, t) t& n() { return n##_; }

#define MIREL_UD_ACCESSORS(K, n, setter, key, def, absent, limit)                      \
  const mirel::userdata::K::type& n() const { return n##_; }                      \
  MIREL_UD_MUTABLE_##K(n, mirel::userdata::K::type)                               \
  void setter(mirel::userdata::K::type v) { assign<mirel::userdata::K>(n##_, std::move(v), #n); }
  MIREL_USERDATA_MEMBERS(MIREL_UD_ACCESSORS)
#undef MIREL_UD_ACCESSORS

 private:
  struct FromArchive {};
  UserData(FromArchive, fnd::KeyedUnarchiver& coder, const mirel::userdata::Context& context);
  static mirel::userdata::Context makeContext(bool newRecord);
  void notify(std::string_view keyPath, int64_t oldValue, int64_t newValue);
  // Stores through the kind's rule (negative values refused) and reports observed changes.
  template <typename Kind, typename T>
  void assign(T& field, T value, std::string_view keyPath) {
    T stored = Kind::store(std::move(value));
    if constexpr (Kind::observed) {
      const T old = field;
      field = stored;
      if (old != field) notify(keyPath, static_cast<int64_t>(old), static_cast<int64_t>(field));
    } else {
      field = std::move(stored);
    }
  }

#define MIREL_UD_FIELD(K, n, setter, key, def, absent, limit) mirel::userdata::K::type n##_{};
  MIREL_USERDATA_MEMBERS(MIREL_UD_FIELD)
#undef MIREL_UD_FIELD

  struct ObserverEntry {
    ObserverToken token;
    std::string keyPath;
    Observer observer;
  };
  std::vector<ObserverEntry> observers_;
  ObserverToken nextToken_ = 1;
  mutable std::recursive_mutex plowCueLock_;
  mutable std::recursive_mutex activityDataLock_;
};
