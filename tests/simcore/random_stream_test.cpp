// The one random-stream type: a stream is fixed by its run seed, its id and its index, and
// nothing else; the draws of a stream with index 0 are those its id always gave (so a
// generated maze stays the maze it was); and every normal draw consumes the stream, so
// what follows does not depend on whether a noise was on.
#include "sim/core/random_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

std::vector<uint32_t> firstDraws(RandomStream s, int n = 4) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(s.below(1'000'000));
  return out;
}

TEST(RandomStream, TheSameSeedIdAndIndexGiveTheSameDrawsAndAnyOtherOthers) {
  const auto reference = firstDraws(RandomStream(1, Stream::TofNoise, 2));
  EXPECT_EQ(firstDraws(RandomStream(1, Stream::TofNoise, 2)), reference);
  EXPECT_NE(firstDraws(RandomStream(2, Stream::TofNoise, 2)), reference);
  EXPECT_NE(firstDraws(RandomStream(1, Stream::TofNoise, 3)), reference);
  EXPECT_NE(firstDraws(RandomStream(1, Stream::BoardRangeNoise, 2)), reference);
  EXPECT_NE(firstDraws(RandomStream(1, Stream::TofNoise, 2ull << 32)), reference)
      << "indices beyond 32 bits still tell streams apart";
}

TEST(RandomStream, AStreamOfIndexZeroDrawsWhatItsIdAlwaysDrew) {
  // Recorded draws: the generated mazes and the realistic robots' spread come from these.
  EXPECT_EQ(firstDraws(RandomStream(1, Stream::MazeCarve), 3),
            (std::vector<uint32_t>{829458, 337442, 519715}));
}

TEST(RandomStream, EveryNormalDrawConsumesTheStreamWhateverItsSpread) {
  RandomStream quiet(9, Stream::Slip), noisy(9, Stream::Slip);
  EXPECT_EQ(quiet.normal(0.0), 0.0);
  EXPECT_EQ(quiet.normal(0.0), 0.0);
  noisy.normal(1.0);
  noisy.normal(1.0);
  EXPECT_EQ(quiet.normal(1.0), noisy.normal(1.0));
}

TEST(RandomStream, DrawsStayInsideTheirRanges) {
  RandomStream s(3, Stream::TestScript);
  double sum = 0;
  for (int i = 0; i < 10'000; ++i) {
    const double u = s.uniform();
    ASSERT_GT(u, 0.0);
    ASSERT_LT(u, 1.0);
    ASSERT_LT(s.below(7), 7u);
    sum += s.normal(2.0);
  }
  EXPECT_NEAR(sum / 10'000, 0.0, 0.1);
  EXPECT_EQ(s.below(1), 0u);
}

}  // namespace
}  // namespace sim
