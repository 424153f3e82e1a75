#include "foundation/NotificationCenter.h"

#include <algorithm>

namespace fnd {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* sender, Handler handler,
                                                          const void* owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  Token token = next_++;
  entries_.push_back(Entry{token, std::move(name), sender, owner, std::make_shared<Handler>(std::move(handler))});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserversOwnedBy(const void* owner) {
  if (!owner) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserversOwnedBy(const void* owner, std::string_view name) {
  if (!owner) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

bool NotificationCenter::registered(Token token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(std::string_view name, const void* object, Value userInfo) {
  std::vector<std::pair<Token, std::shared_ptr<Handler>>> matching;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
      if ((e.name.empty() || e.name == name) && (!e.sender || e.sender == object)) matching.emplace_back(e.token, e.handler);
  }
  Notification note{std::string(name), object, std::move(userInfo)};
  // Handlers run without the lock so they may post, add and remove; each is checked again just
  // before its call so one removed by an earlier handler is skipped.
  for (const auto& [token, handler] : matching)
    if (registered(token)) (*handler)(note);
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

}  // namespace fnd
