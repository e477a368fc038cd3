/*
 * Checks both forms of the result type through two small functions that fail on demand: a success
 * converts from the plain value, a failure from an Error whose text message() returns.
 */
#include "sim/core/expected.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {
namespace {

Expected<int> half(int n) {
  if (n % 2 != 0) return Error{"odd number " + std::to_string(n)};
  return n / 2;
}

Expected<void> check(bool good) {
  if (!good) return Error{"not good"};
  // Empty braces are the success of a result without a value.
  return {};
}

TEST(Expected, HoldsTheValueOrTheMessage) {
  const Expected<int> even = half(8);
  ASSERT_TRUE(even.ok());
  EXPECT_EQ(*even, 4);
  const Expected<int> odd = half(7);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.message(), "odd number 7");
}

TEST(Expected, VoidCarriesOnlyTheOutcome) {
  EXPECT_TRUE(check(true).ok());
  const Expected<void> bad = check(false);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.message(), "not good");
}

}  // namespace
}  // namespace sim
