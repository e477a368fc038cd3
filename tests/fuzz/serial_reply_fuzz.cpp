// The IO board's text level, fuzzed from the board's side: the first byte picks what the host
// does (a text command, a value command of each kind, a bad kind, the ready probe, the version
// query), the rest are the board's answers (see fuzzed_board.h). The link must not overrun a
// buffer, must agree with the C library's scanner on which replies are good and what they
// hold, and must give up after its five attempts.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "check.h"
#include "fuzzed_board.h"
#include "robot/serial.h"
#include "robot/system.h"

namespace {

constexpr int kAttempts = 5;
constexpr int kProbeReads = 2000;    // 1000 tries of two reads each
constexpr int kGarbledAnswers = 10;  // in a row, they end the probe

enum Operation { kCommand, kKind1, kKind2, kKind3, kKind4, kKindZero, kKindFive, kProbe, kVersion };
constexpr int kOperations = kVersion + 1;

// The reply as the link's parser sees it: the bytes read, up to the first NUL.
std::string replyText(const fuzzed_board::Read& read) {
  return std::string(read.bytes.c_str());
}

// Longer digit runs overflow the scanner's %d, which is undefined; the link refuses them.
bool scannerDefined(const std::string& reply) {
  int run = 0;
  for (char ch : reply) {
    run = (ch >= '0' && ch <= '9') ? run + 1 : 0;
    if (run >= 10) return false;
  }
  return true;
}

// The reference: the scan forms of the value replies, framed by '>' on both sides.
bool scannedGood(int kind, const std::string& reply, int (&v)[3], char (&text)[4]) {
  char open = 0, close = 0;
  const char* r = reply.c_str();
  switch (kind) {
    case 1:
      return std::sscanf(r, "%c%d%c", &open, &v[0], &close) == 3 && open == '>' && close == '>';
    case 2:
      return std::sscanf(r, "%c%d %d%c", &open, &v[0], &v[1], &close) == 4 && open == '>' &&
             close == '>';
    case 3:
      return std::sscanf(r, "%c%d %d %d%c", &open, &v[0], &v[1], &v[2], &close) == 5 &&
             open == '>' && close == '>';
    case 4:
      return std::sscanf(r, "%c%c%c%c%c%c", &open, &text[0], &text[1], &text[2], &text[3],
                         &close) == 6 &&
             open == '>' && close == '>';
    default:
      return false;
  }
}

void checkValueCommand(int kind) {
  int v[3] = {-1, -1, -1};
  // Exactly the room the link promises to fill, so a write past it is caught.
  auto text = std::make_unique<char[]>(5);
  int result = 1;
  switch (kind) {
    case 1:
      result = SERComRet1("q\r", v[0]);
      break;
    case 2:
      result = SERComRet2("q\r", v[0], v[1]);
      break;
    case 3:
      result = SERComRet3("q\r", v[0], v[1], v[2]);
      break;
    case 4:
      result = SERComRet4("q\r", text.get());
      FUZZ_CHECK(text[4] == '\0');
      break;
    default:
      result = SERComRet("q\r", kind, v[0], v[1], v[2], text.get());
      break;
  }
  FUZZ_CHECK(result == 0 || result == 1);

  const auto& reads = fuzzed_board::reads();
  FUZZ_CHECK(reads.size() <= static_cast<size_t>(kAttempts));
  for (size_t i = 0; i < reads.size(); ++i) {
    FUZZ_CHECK(reads[i].result < 200);  // at most 199 bytes per reply
    if (reads[i].result <= 0) continue;
    std::string reply = replyText(reads[i]);
    if (kind < 1 || kind > 4) {
      // A bad kind fails at the first reply.
      FUZZ_CHECK(result == 1 && i + 1 == reads.size());
      return;
    }
    if (!scannerDefined(reply)) return;  // no reference for this one
    int want[3] = {0, 0, 0};
    char wantText[4] = {};
    if (scannedGood(kind, reply, want, wantText)) {
      FUZZ_CHECK(result == 0 && i + 1 == reads.size());
      if (kind == 4) {
        FUZZ_CHECK(std::memcmp(text.get(), wantText, 4) == 0);
      } else {
        for (int k = 0; k < kind; ++k) FUZZ_CHECK(v[k] == want[k]);
      }
      return;
    }
  }
  FUZZ_CHECK(result == 1 && reads.size() == static_cast<size_t>(kAttempts));
}

void checkTextCommand() {
  int result = SERCommand("c\r");
  const auto& reads = fuzzed_board::reads();
  FUZZ_CHECK(reads.size() <= static_cast<size_t>(kAttempts));
  for (size_t i = 0; i < reads.size(); ++i) {
    if (reads[i].result > 0 && reads[i].bytes[0] == '>') {
      FUZZ_CHECK(result == 0 && i + 1 == reads.size());
      return;
    }
  }
  FUZZ_CHECK(result == 1 && reads.size() == static_cast<size_t>(kAttempts));
}

void checkProbe() {
  int result = SERCheck(1);
  FUZZ_CHECK(result == 0 || result == 1);
  size_t n = fuzzed_board::reads().size();
  FUZZ_CHECK(n <= static_cast<size_t>(kProbeReads));
  if (SERType == -1) {
    // Closed after all its tries, or after ten answers in a row that were neither the prompt
    // nor the refusal (two reads a try, the tenth try's first only).
    FUZZ_CHECK(result == 1 && fd < 0);
    FUZZ_CHECK(n == static_cast<size_t>(kProbeReads) || n >= 2 * kGarbledAnswers - 1);
  } else {
    FUZZ_CHECK(SERType == 1 && fd == fuzzed_board::kBoardFd);
  }
}

void checkVersion() {
  char text[5];
  std::memset(text, '?', sizeof text);
  int result = OSVersionIO7(text);
  if (result == 0) {
    for (int i = 0; i < 4; ++i) {
      FUZZ_CHECK((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == 'x');
    }
    FUZZ_CHECK(text[4] == '\0');
  } else {
    FUZZ_CHECK(result == 2 && std::strcmp(text, "-") == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzed_board::openLink();
  fuzzed_board::load(data + 1, size - 1);
  switch (data[0] % kOperations) {
    case kCommand:
      checkTextCommand();
      break;
    case kKind1:
    case kKind2:
    case kKind3:
    case kKind4:
      checkValueCommand(data[0] % kOperations);
      break;
    case kKindZero:
      checkValueCommand(0);
      break;
    case kKindFive:
      checkValueCommand(5);
      break;
    case kProbe:
      checkProbe();
      break;
    case kVersion:
      checkVersion();
      break;
  }
  return 0;
}
