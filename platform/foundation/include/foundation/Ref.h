#pragma once
// Shared ownership by an intrusive, thread-safe reference count, so that plain pointers
// (a node's parent, a popup's opener) can be handed around while owners hold RefPtr.
// A new object starts at count 0; the first RefPtr that takes it owns it.

#include <atomic>
#include <cstddef>
#include <utility>

namespace fnd {

class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) : count_(0) {}
  Ref& operator=(const Ref&) { return *this; }
  virtual ~Ref() = default;

  void retain() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int refCount() const { return count_.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<int> count_{0};
};

// The count is always taken and given back through Ref's own retain and release, so a class whose
// own operation happens to be called `release` (a slider's thumb, say) is still freed.
template <typename T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  RefPtr(T* p) : p_(p) { if (p_) p_->Ref::retain(); }
  RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->Ref::retain(); }
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <typename U>
  RefPtr(const RefPtr<U>& o) : p_(o.get()) { if (p_) p_->Ref::retain(); }
  ~RefPtr() { if (p_) p_->Ref::release(); }

  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  operator T*() const { return p_; }
  void reset() { RefPtr().swap(*this); }
  void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

 private:
  T* p_ = nullptr;
};

template <typename T, typename... Args>
RefPtr<T> makeRef(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace fnd
