#pragma once
// Time zones: the system's zoneinfo (TZif files), POSIX TZ rule strings and fixed offsets.
//
// secondsFromGMT is the offset in effect at a given instant, so a date in July and a date in
// January of the same zone may differ by the daylight-saving hour. Zones are small shared
// values: copying one is cheap and a loaded zone never changes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"

namespace fnd {

namespace detail { struct ZoneData; }

class TimeZone {
 public:
  // GMT.
  TimeZone();

  // The zone the program formats local dates in: the system zone unless setDefault was called.
  static TimeZone defaultZone();
  static void setDefault(TimeZone zone);
  static void resetDefault();  // back to the system zone

  // The zone of the machine: $TZ (a zone name, ":name", an absolute TZif path or a POSIX rule),
  // else /etc/localtime, else /etc/timezone, else GMT. Read once; resetSystemZone re-reads it.
  static TimeZone systemZone();
  static void resetSystemZone();

  // A zone by name: "GMT", "UTC", fixed offsets "GMT+9", "GMT-05:30", "UTC+0930" (east positive),
  // an IANA name of the zoneinfo folder ("Europe/Paris"), or a POSIX rule ("JST-9",
  // "EST5EDT,M3.2.0,M11.1.0"). Nothing when the name is unknown or its file is damaged.
  static std::optional<TimeZone> named(std::string_view name);
  static TimeZone gmt();
  static TimeZone forSecondsFromGMT(int seconds);

  // Where IANA zone files are read from (default /usr/share/zoneinfo, or $TZDIR).
  static void setZoneInfoDirectory(std::filesystem::path dir);
  static std::filesystem::path zoneInfoDirectory();

  // A zone from the bytes of a TZif file (versions 1 to 4); nothing when they are malformed.
  static std::optional<TimeZone> fromTZif(std::string name, std::string_view bytes);

  std::string name() const;

  int secondsFromGMT(Date at) const;
  int secondsFromGMT() const;  // now, by the shared clock
  bool isDaylightSavingTime(Date at) const;
  std::string abbreviation(Date at) const;

  // The same, for whole seconds since 1970.
  int secondsFromGMTAtUnix(int64_t unixSeconds) const;
  bool isDaylightSavingTimeAtUnix(int64_t unixSeconds) const;
  std::string abbreviationAtUnix(int64_t unixSeconds) const;

  // The instant (seconds since 1970) at which this zone's clocks show `localSeconds` (a wall
  // time counted as if it were UTC). A wall time repeated when clocks go back maps to its first
  // occurrence; one skipped when they go forward is read with the offset before the change.
  int64_t unixFromLocal(int64_t localSeconds) const;

  bool operator==(const TimeZone& other) const;

 private:
  explicit TimeZone(std::shared_ptr<const detail::ZoneData> data);
  std::shared_ptr<const detail::ZoneData> data_;
};

}  // namespace fnd
