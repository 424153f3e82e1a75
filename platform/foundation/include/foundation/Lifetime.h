#pragma once
// Weak references to objects that do not own the callbacks they hand out. An object keeps a
// Lifetime member; a callback made with lifetime.guard(f) runs f while the object lives and does
// nothing once it is gone, and a WeakRef<T> gives the object while it lives and null afterwards.
// An owner that tears itself down in steps ends its lifetime first (end()), so no guarded callback
// runs against a half-destroyed object. Thread-safe: a witness may be checked on any thread, the
// owner's end is seen at once.

#include <memory>
#include <type_traits>
#include <utility>

namespace fnd {

class Lifetime {
 public:
  // A copyable look at a lifetime: alive() until the lifetime ends.
  class Witness {
   public:
    Witness() = default;
    bool alive() const { return !token_.expired(); }
    explicit operator bool() const { return alive(); }

   private:
    friend class Lifetime;
    explicit Witness(std::weak_ptr<const char> token) : token_(std::move(token)) {}
    std::weak_ptr<const char> token_;
  };

  Lifetime() : token_(std::make_shared<const char>(0)) {}
  // A copy of the owner is an object of its own: its callbacks do not follow the original's.
  Lifetime(const Lifetime&) : Lifetime() {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  ~Lifetime() = default;

  // The owner is going: every witness sees it gone from now on.
  void end() { token_.reset(); }
  bool alive() const { return token_ != nullptr; }
  Witness witness() const { return Witness(token_); }

  // f, run only while this lifetime lasts. A call afterwards does nothing and, where f returns a
  // value, gives a default one.
  template <typename F>
  auto guard(F f) const {
    return [w = witness(), f = std::move(f)](auto&&... args) {
      using R = decltype(f(std::forward<decltype(args)>(args)...));
      if (!w.alive()) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
      }
      return f(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<const char> token_;
};

// A weak reference to an object with a `lifetime()` member: get() is the object while its
// lifetime lasts, null afterwards.
template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(std::nullptr_t) {}
  WeakRef(T* object) : object_(object), witness_(object ? object->lifetime().witness() : Lifetime::Witness()) {}

  T* get() const { return witness_.alive() ? object_ : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* object_ = nullptr;
  Lifetime::Witness witness_;
};

}  // namespace fnd
