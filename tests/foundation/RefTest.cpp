// Shared ownership: the last RefPtr frees the object, also when the object's class has operations
// of its own named like the count's (a slider's `release` of its thumb).
#include <gtest/gtest.h>

#include "foundation/Ref.h"

namespace {

struct Thumb : fnd::Ref {
  explicit Thumb(bool* freed) : freed_(freed) {}
  ~Thumb() override { *freed_ = true; }
  // The slider's own operations, which must not stand in for the count's.
  void retain() { ++retained; }
  void release() { ++released; }
  int retained = 0, released = 0;
  bool* freed_;
};

TEST(RefPtr, TheLastOwnerFreesTheObjectThroughTheCountsOwnOperations) {
  bool freed = false;
  {
    fnd::RefPtr<Thumb> a = fnd::makeRef<Thumb>(&freed);
    fnd::RefPtr<fnd::Ref> b = a;
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_EQ(a->retained, 0);
    b.reset();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(a->released, 0);
    EXPECT_FALSE(freed);
  }
  EXPECT_TRUE(freed);
}

}  // namespace
