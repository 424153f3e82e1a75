#include <gtest/gtest.h>

#include <cmath>

#include "foundation/SharedLibrary.h"

using fnd::SharedLibrary;

// A library the system has: its functions are had by name and work as linked ones do.
TEST(SharedLibrary, ResolvesTheFunctionsOfALibraryItOpens) {
  SharedLibrary math("libm.so.6");
  ASSERT_TRUE(math.isOpen()) << math.error();
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(math.resolve(cosine, "cos"));
  EXPECT_EQ(cosine(0.5), std::cos(0.5));
  EXPECT_TRUE(math.error().empty());
}

// A library that is not there, or a function it lacks, is an answer with the loader's reason,
// and the slot asked for stays as it was.
TEST(SharedLibrary, AMissingLibraryOrFunctionSaysWhy) {
  SharedLibrary absent("libmirel-no-such-library.so.0");
  EXPECT_FALSE(absent.isOpen());
  EXPECT_NE(absent.error().find("libmirel-no-such-library.so.0"), std::string::npos) << absent.error();
  void (*slot)() = nullptr;
  EXPECT_FALSE(absent.resolve(slot, "anything"));
  EXPECT_EQ(slot, nullptr);

  SharedLibrary math("libm.so.6");
  ASSERT_TRUE(math.isOpen());
  EXPECT_FALSE(math.resolve(slot, "mirel_no_such_function"));
  EXPECT_EQ(slot, nullptr);
  EXPECT_NE(math.error().find("mirel_no_such_function"), std::string::npos) << math.error();
}
