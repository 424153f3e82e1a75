#include "Data/UserData.h"

#include <algorithm>
#include <mutex>

#include "Data/DataTableSource.h"
#include "foundation/Log.h"

using namespace mirel::userdata;

namespace {

std::mutex& environmentMutex() {
  static std::mutex m;
  return m;
}

UserData::Environment& environment() {
  static UserData::Environment env;
  return env;
}

}  // namespace

void UserData::setEnvironment(Environment env) {
  std::lock_guard lock(environmentMutex());
  environment() = std::move(env);
}

std::optional<std::vector<int32_t>> UserData::versionFromRows(const fnd::Array& rows) {
  if (rows.empty()) return std::nullopt;
  const fnd::Value& last = rows.back();
  return std::vector<int32_t>{last.get("major").intValue(), last.get("minor").intValue(), last.get("buid").intValue()};
}

Context UserData::makeContext(bool newRecord) {
  Environment env;
  {
    std::lock_guard lock(environmentMutex());
    env = environment();
  }
  Context c;
  c.now = fnd::Date::now();
  c.farmName = env.defaultFarmName ? env.defaultFarmName() : std::string("fa1_text2");
  std::optional<std::vector<int32_t>> version;
  if (!newRecord) {
    // A loaded record keeps its own version members.
  } else if (env.packageVersion) {
    version = env.packageVersion();
  } else if (DataTableSource* tables = DataTableSource::running()) {
    version = versionFromRows(tables->getPlistArray("PlistVersion"));
  }
  {
    if (auto& v = version; v && v->size() >= 3) {
      c.packageMajor = (*v)[0];
      c.packageMinor = (*v)[1];
      c.packageBuild = (*v)[2];
    }
  }
  return c;
}

UserData::UserData() {
  const Context c = makeContext(true);
  using enum Init;
#define MIREL_UD_DEFAULT(K, n, setter, key, def, absent, limit) n##_ = K::make(c, def);
  MIREL_USERDATA_MEMBERS(MIREL_UD_DEFAULT)
#undef MIREL_UD_DEFAULT
}

UserData::UserData(FromArchive, fnd::KeyedUnarchiver& coder, const Context& c) {
  using enum Init;
  using namespace mirel::userdata::limits;
#define MIREL_UD_DECODE(K, n, setter, key, def, absent, limit) n##_ = K::decode(coder, key, c, absent, limit);
  MIREL_USERDATA_MEMBERS(MIREL_UD_DECODE)
#undef MIREL_UD_DECODE
}

fnd::RefPtr<UserData> UserData::initWithCoder(fnd::KeyedUnarchiver& coder) {
  return fnd::RefPtr<UserData>(new UserData(FromArchive{}, coder, makeContext(false)));
}

void UserData::encodeWithCoder(fnd::KeyedArchiver& coder) const {
#define MIREL_UD_ENCODE(K, n, setter, key, def, absent, limit) \
  if constexpr (K::archived) K::encode(coder, key, n##_);
  MIREL_USERDATA_MEMBERS(MIREL_UD_ENCODE)
#undef MIREL_UD_ENCODE
}

bool UserData::isEqual(const fnd::Codable& other) const {
  const auto* o = dynamic_cast<const UserData*>(&other);
  if (!o) return false;
  for (const auto& m : members()) {
    if (m.archived && !(m.get(*this) == m.get(*o))) return false;
  }
  return true;
}

void UserData::registerClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    fnd::ClassRegistry::add("UserData", [](fnd::KeyedUnarchiver& coder) -> fnd::RefPtr<fnd::Codable> {
      return UserData::initWithCoder(coder);
    });
  });
}

const std::vector<UserData::MemberInfo>& UserData::members() {
  static const std::vector<MemberInfo> table = [] {
    using namespace mirel::userdata::limits;
    std::vector<MemberInfo> t;
#define MIREL_UD_INFO(K, n, setter, key, def, absent, limit)                                            \
  t.push_back(MemberInfo{#n, K::archived ? key : "", K::name, K::archived,                      \
                         [](const UserData& u) -> fnd::Value { return K::toValue(u.n()); },    \
                         [](UserData& u, const fnd::Value& v) -> bool {                          \
                           K::type parsed{};                                                     \
                           if (!K::fromValue(v, parsed)) return false;                           \
                           u.setter(std::move(parsed));                                          \
                           return true;                                                          \
                         },                                                                      \
                         limit});
    MIREL_USERDATA_MEMBERS(MIREL_UD_INFO)
#undef MIREL_UD_INFO
    return t;
  }();
  return table;
}

const UserData::MemberInfo* UserData::member(std::string_view name) {
  for (const auto& m : members()) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

UserData::ObserverToken UserData::observe(std::string keyPath, Observer observer) {
  const ObserverToken token = nextToken_++;
  observers_.push_back({token, std::move(keyPath), std::move(observer)});
  return token;
}

void UserData::unobserve(ObserverToken token) {
  std::erase_if(observers_, [token](const ObserverEntry& e) { return e.token == token; });
}

void UserData::notify(std::string_view keyPath, int64_t oldValue, int64_t newValue) {
  // An observer may remove itself (or another) while it is told: walk a copy.
  const auto current = observers_;
  for (const auto& e : current) {
    if (e.keyPath == keyPath) e.observer(keyPath, oldValue, newValue);
  }
}
