#pragma once
// Named notifications delivered synchronously on the poster's thread, in the order observers
// were added. An observer may add or remove observers (itself included) while a notification
// is being delivered: a removed observer is not called again, one added during a post waits for
// the next post.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Value.h"

namespace fnd {

struct Notification {
  std::string name;
  const void* object = nullptr;
  Value userInfo;
};

class NotificationCenter {
 public:
  using Token = uint64_t;
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // Observes `name` (empty: every name) posted by `sender` (nullptr: any sender). `owner`
  // groups observers for removeObserversOwnedBy. Returns a token, never 0.
  Token addObserver(std::string name, const void* sender, Handler handler, const void* owner = nullptr);
  void removeObserver(Token token);
  // Every observer added with this owner (optionally only those of one name).
  void removeObserversOwnedBy(const void* owner);
  void removeObserversOwnedBy(const void* owner, std::string_view name);
  void post(std::string_view name, const void* object = nullptr, Value userInfo = {});
  size_t observerCount() const;

 private:
  struct Entry {
    Token token;
    std::string name;
    const void* sender;
    const void* owner;
    std::shared_ptr<Handler> handler;
  };
  bool registered(Token token) const;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

// A value whose changes are reported to observers (the stand-in for key-value observation):
// every set() reports the old and the new value, in the order observers were added, with the
// same safety as NotificationCenter when observers come and go during a report. Main thread.
template <typename T>
class Observable {
 public:
  using Token = uint64_t;
  using Handler = std::function<void(const T& oldValue, const T& newValue)>;

  Observable() = default;
  explicit Observable(T value) : value_(std::move(value)) {}
  // Copies carry the value, not the observers.
  Observable(const Observable& other) : value_(other.value_) {}
  Observable& operator=(const Observable& other) {
    set(other.value_);
    return *this;
  }

  const T& get() const { return value_; }
  operator const T&() const { return value_; }

  void set(T value) {
    T old = std::exchange(value_, std::move(value));
    auto snapshot = observers_;
    for (const auto& [token, handler] : snapshot) {
      if (!isObserved(token)) continue;
      (*handler)(old, value_);
    }
  }

  Token observe(Handler handler) {
    Token token = next_++;
    observers_.emplace_back(token, std::make_shared<Handler>(std::move(handler)));
    return token;
  }
  // Removing an observer that is not there is ignored.
  void unobserve(Token token) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it)
      if (it->first == token) {
        observers_.erase(it);
        return;
      }
  }
  size_t observerCount() const { return observers_.size(); }

 private:
  bool isObserved(Token token) const {
    for (const auto& o : observers_)
      if (o.first == token) return true;
    return false;
  }
  T value_{};
  std::vector<std::pair<Token, std::shared_ptr<Handler>>> observers_;
  Token next_ = 1;
};

}  // namespace fnd
