#pragma once
// A point in time as the platform stores it: seconds (with fraction) since 2001-01-01 00:00:00 UTC.
// Keyed archives and property lists keep dates in this form; Unix time is 978307200 s ahead.

#include <compare>
#include <functional>

// Some compilers predefine `unix` as a macro in GNU modes; it would break Date::unix().
#if defined(unix)
#undef unix
#endif

namespace fnd {

class Date {
 public:
  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double kUnixOffset = 978307200.0;

  constexpr Date() = default;  // the reference date, 2001-01-01 00:00:00 UTC

  // The current date from the installed time source: fnd::Clock::shared() unless a test set a
  // source of its own.
  static Date now();
  static constexpr Date fromUnix(double seconds) { return Date(seconds - kUnixOffset); }
  static constexpr Date fromReference2001(double seconds) { return Date(seconds); }
  static constexpr Date distantPast() { return Date(-63114076800.0); }
  static constexpr Date distantFuture() { return Date(63113904000.0); }

  constexpr double unix() const { return seconds_ + kUnixOffset; }
  constexpr double sinceReference2001() const { return seconds_; }
  double timeIntervalSinceNow() const { return seconds_ - now().seconds_; }
  constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }

  constexpr Date operator+(double s) const { return Date(seconds_ + s); }
  constexpr Date operator-(double s) const { return Date(seconds_ - s); }
  constexpr double operator-(Date other) const { return seconds_ - other.seconds_; }
  Date& operator+=(double s) { seconds_ += s; return *this; }
  constexpr auto operator<=>(const Date&) const = default;
  constexpr bool operator==(const Date&) const = default;

  // Replaces the source of now() (nullptr restores the program's clock). Returns the old source.
  using NowSource = std::function<Date()>;
  static NowSource setNowSource(NowSource source);

 private:
  constexpr explicit Date(double s) : seconds_(s) {}
  double seconds_ = 0;
};

}  // namespace fnd
