// The binary replies of the IO board's device commands, fuzzed from the board's side: the
// first byte picks the reading (the bare reply reader, an encoder, a distance sensor), the
// rest are the board's answers (see fuzzed_board.h). No reading may write past its buffer,
// and every value must be one the reply can stand for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "check.h"
#include "fuzzed_board.h"
#include "robot/psd_sensors.h"
#include "robot/servos_and_motors.h"

namespace {

constexpr int kOpenReads = 1000;
constexpr int kValueRoom = 10;

enum Operation { kReply, kEncoder, kEncoderBad, kPsd };
constexpr int kOperations = kPsd + 1;

// The bytes the reply reader was given after the first '>', as the host saw them: a read
// that timed out or failed stands for a blank.
std::string afterOpening(size_t from) {
  std::string seen;
  const auto& reads = fuzzed_board::reads();
  for (size_t i = from; i < reads.size(); ++i) {
    seen += reads[i].result == 1 ? reads[i].bytes : std::string(" ");
  }
  return seen;
}

// Index of the read after the one that brought the opening '>', or 0 when none did.
size_t openingEnd(size_t from) {
  const auto& reads = fuzzed_board::reads();
  for (size_t i = from; i < reads.size(); ++i) {
    if (reads[i].result == 1 && reads[i].bytes[0] == '>') return i + 1;
  }
  return 0;
}

void checkReply() {
  auto value = std::make_unique<char[]>(kValueRoom + 1);  // the room callers give it
  int length = -1;
  bool closed = true;
  const int result = BOARDReadReply(value.get(), length, closed);
  const size_t opened = openingEnd(0);
  if (result != 0) {
    FUZZ_CHECK(result == 1 && opened == 0 && !closed && length == 0 && value[0] == '\0');
    FUZZ_CHECK(fuzzed_board::reads().size() == static_cast<size_t>(kOpenReads));
    return;
  }
  FUZZ_CHECK(opened != 0 && opened <= static_cast<size_t>(kOpenReads));
  FUZZ_CHECK(length >= 0 && length <= kValueRoom && value[length] == '\0');
  const std::string seen = afterOpening(opened);
  FUZZ_CHECK(seen.size() == static_cast<size_t>(length) + (closed ? 1 : 0));
  FUZZ_CHECK(std::memcmp(value.get(), seen.data(), length) == 0);
  FUZZ_CHECK(closed == (seen.size() > static_cast<size_t>(length) && seen.back() == '>'));
  FUZZ_CHECK(closed || length == kValueRoom);
}

void checkEncoder(int encoder) {
  const int count = ENCODERRead(encoder);
  if (encoder < 1 || encoder > 4) {
    FUZZ_CHECK(count == -1 && fuzzed_board::reads().empty());
    return;
  }
  // The bases are zero here, so a count is the board's 16-bit value.
  FUZZ_CHECK(count >= INT16_MIN && count <= INT16_MAX);
}

void checkPsd(int psd) {
  const int raw = PSDGetRaw(psd);
  // Six characters between the marks: at most six digits, or a sign and five.
  FUZZ_CHECK(raw >= -99999 && raw <= 999999);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzzed_board::openLink();
  MOTORInitialised = 1;
  PSDInitialised = 1;
  std::memset(ENCODERBaseVal, 0, sizeof ENCODERBaseVal);
  const int device = data[1] % 4 + 1;
  fuzzed_board::load(data + 2, size - 2);
  switch (data[0] % kOperations) {
    case kReply:
      checkReply();
      break;
    case kEncoder:
      checkEncoder(device);
      break;
    case kEncoderBad:
      checkEncoder(data[1] % 2 == 0 ? 0 : 5 + data[1]);
      break;
    case kPsd:
      checkPsd(device);
      break;
  }
  return 0;
}
