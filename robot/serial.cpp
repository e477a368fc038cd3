// The serial link to the IO board: the device path table and its discovery through the
// description file and usbSearch, the one current port with its raw 8N1 line settings, single
// bytes and texts, the ready probe, and the board's text commands with parsed replies.
#include "robot/serial.h"

#include <fcntl.h>
#include <termios.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/serial.h"
#include "robot/command_runner.h"
#include "robot/kit_dir.h"
#include "robot/message_repeats.h"
#include "robot/safe_stop.h"
#include "robot/text_tokens.h"

// Owned here; only the main flow touches the link.
char USBPATH1[256];
char USBPATH2[256];
char USBPATH3[256];
char USBPATH4[256];
int SERPathInit = 0;
int SERType = 0;
int SERBaud[5];
int SERHandshake[5];
int fd = -1;
int SERProbeTries = 1000;

namespace {

constexpr size_t kPathCapacity = sizeof USBPATH1;  // 255 characters and a terminator
constexpr size_t kOpenPathCapacity = 100;          // the open works on a 99-character copy
constexpr size_t kToolOutputCapacity = 1000;
// Probe tries once the process is on its way out (1 s each with a silent board).
constexpr int kEndingProbeTries = 3;
// Tries in a row answered with a byte that is neither the prompt nor the refusal: the board
// is not speaking the protocol (a garbled line), and each such try costs a read time-out
// while the motors keep their last duty, so the probe gives up as after all its tries.
constexpr int kGarbledProbeAnswers = 10;
constexpr int kCommandAttempts = 5;
constexpr int64_t kProbeReplyWaitUs = 10;
constexpr int64_t kFlushWaitUs = 3000;
constexpr int64_t kCommandReplyWaitUs = 100000;
constexpr int64_t kCommandRetryWaitUs = 50000;
constexpr int kReplyCapacity = 200;
constexpr int kProbeByte = 0x0D;  // carriage return
constexpr int kReady = '>';       // the board's prompt, also the frame of value replies
constexpr int kRefused = '#';

char* pathOf(int interface) {
  switch (interface) {
    case 1:
      return USBPATH1;
    case 2:
      return USBPATH2;
    case 3:
      return USBPATH3;
    case 4:
      return USBPATH4;
    default:
      return nullptr;
  }
}

bool validInterface(int interface) {
  return interface >= 1 && interface <= 4;
}

// Decimal as atoi reads it, but a number outside the int range gives 0 (an invalid
// interface) instead of undefined behaviour.
int interfaceNumber(std::string_view text) {
  std::string copy(text);
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(copy.c_str(), &end, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

// The device path that follows the board's name in the tool's output: the name as a whole
// word, then (after the one separator that ends it) a colon-delimited token that is skipped,
// then the path.
bool findDevicePath(std::string_view output, std::string_view name, std::string_view& path) {
  std::string_view rest = output, token;
  while (TXTNextToken(rest, " _-\n", token)) {
    if (token != name) continue;
    return TXTNextToken(rest, ":\n", token) && TXTNextToken(rest, ":\n", path);
  }
  return false;
}

// Quoted for the shell, so a kit directory with blanks or shell characters names that
// program and nothing else.
std::string shellQuoted(const char* text) {
  std::string quoted = "'";
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\'') {
      quoted += "'\\''";
    } else {
      quoted += *p;
    }
  }
  return quoted + "'";
}

bool baudConstant(int baud, speed_t& speed) {
  static constexpr struct {
    int baud;
    speed_t speed;
  } kTable[] = {{0, B0},         {50, B50},         {75, B75},        {110, B110},
                {134, B134},     {150, B150},       {200, B200},      {300, B300},
                {600, B600},     {1200, B1200},     {1800, B1800},    {2400, B2400},
                {4800, B4800},   {9600, B9600},     {19200, B19200},  {38400, B38400},
                {57600, B57600}, {115200, B115200}, {230400, B230400}};
  for (const auto& entry : kTable) {
    if (entry.baud == baud) {
      speed = entry.speed;
      return true;
    }
  }
  return false;
}

// The implicit open that begins every byte-level operation.
void useInterface(int interface) {
  if (interface == SERType) return;
  if (validInterface(interface)) {
    SERInit(interface, SERBaud[interface], SERHandshake[interface]);
  } else {
    SERInit(interface, 0, 0);  // reports the bad number, changes nothing
  }
}

// A descriptor that failed with anything but a pause (a board unplugged under an open port
// gives EIO for ever, even once it is back) is closed, so the next operation's implicit open
// reaches the device again instead of failing every command until a probe gives up.
void dropIfDead(ssize_t result) {
  if (result >= 0 || fd < 0) return;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
  serialClose(fd);
  fd = -1;
  SERType = -1;
}

// A reply parsed the way the scan forms ">%d>", ">%d %d>", ">%d %d %d>" and six %c read it:
// white space before an integer is skipped, the closing character is the one right after
// the last integer, and an integer outside the int range stops the parse unconverted.
class ReplyParser {
 public:
  explicit ReplyParser(const char* reply) : p_(reply) {}

  bool character(char& out) {
    if (*p_ == '\0') return false;
    out = *p_++;
    ++converted_;
    return true;
  }

  bool integer(int& out) {
    const char* q = p_;
    while (*q == ' ' || (*q >= '\t' && *q <= '\r')) ++q;
    const char* digits = q;
    if (*digits == '+' || *digits == '-') ++digits;
    if (*digits < '0' || *digits > '9') return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(q, &end, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    p_ = end;
    ++converted_;
    return true;
  }

  int converted() const { return converted_; }

 private:
  const char* p_;
  int converted_ = 0;
};

// Returns the number of fields converted; `framed` tells whether both ends were '>'.
int parseReply(const char* reply, int kind, int& a, int& b, int& c, char* text, bool& framed) {
  ReplyParser parser(reply);
  char open = 0, close = 0;
  framed = false;
  if (kind == 4) {
    // The text is terminated whatever the reply, even one that starts with a zero byte.
    if (text != nullptr) text[4] = '\0';
    char scratch[4];
    char* dst = text != nullptr ? text : scratch;
    bool complete = parser.character(open);
    for (int i = 0; i < 4 && complete; ++i) complete = parser.character(dst[i]);
    if (complete) complete = parser.character(close);
    framed = complete && open == kReady && close == kReady;
    return parser.converted();
  }
  if (!parser.character(open)) return parser.converted();
  int* targets[3] = {&a, &b, &c};
  for (int i = 0; i < kind; ++i) {
    if (!parser.integer(*targets[i])) return parser.converted();
  }
  if (!parser.character(close)) return parser.converted();
  framed = open == kReady && close == kReady;
  return parser.converted();
}

}  // namespace

int SERApplyUSBLine(const char* line, const char* toolOutput) {
  char output[kToolOutputCapacity];
  std::snprintf(output, sizeof output, "%s", toolOutput != nullptr ? toolOutput : "");

  std::string_view rest = line != nullptr ? line : "", keyword, number, name;
  TXTNextToken(rest, " \n", keyword);
  int interface = TXTNextToken(rest, " \n", number) ? interfaceNumber(number) : 0;
  bool named = TXTNextToken(rest, " \n", name);
  if (!validInterface(interface)) return 1;

  std::string_view path;
  if (!named || !findDevicePath(output, name, path)) return 0;
  if (path.size() < kPathCapacity) {
    char* dst = pathOf(interface);
    std::memcpy(dst, path.data(), path.size());
    dst[path.size()] = '\0';
  } else {
    MSGPrint(stderr, "usb device path too long (%zu characters, at most %zu), ignored\n",
             path.size(), kPathCapacity - 1);
  }
  return 0;
}

int SERGetPaths() {
  if (SERPathInit == 1) return 1;
  std::strcpy(USBPATH1, "/dev/ttyACM0");
  const char* hdtPath = KITHdtPath();
  FILE* hdt = std::fopen(hdtPath, "r");
  if (hdt == nullptr) {
    MSGPrint(stderr, "No HDT file present");
    return 1;
  }
  const std::string command = shellQuoted(KITUsbSearchPath());
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, hdt) != -1) {
    if (std::strncmp(line, "USB", 3) != 0) continue;
    // The tool runs once for every USB line.
    if (SERApplyUSBLine(line, OSExecute(command.c_str())) != 0) {
      MSGPrint(stdout, "Invalid usb port number (1-4)");
      std::fflush(stdout);
      std::free(line);
      std::fclose(hdt);
      return 1;
    }
  }
  std::free(line);
  SERPathInit = 1;
  std::fclose(hdt);
  return 0;
}

int SERInit(int interface, int baud, int handshake) {
  if (SERPathInit != 1) SERGetPaths();
  if (!validInterface(interface)) {
    MSGPrint(stderr, "incorrect interface, %d invalid\n", interface);
    return 1;
  }
  const char* path = pathOf(interface);
  SERType = interface;
  SERBaud[interface] = baud;
  SERHandshake[interface] = handshake;

  // The device stays open across a reopen: the superseded descriptor is closed only after
  // the new open, and never leaks.
  int superseded = fd;
  size_t length = std::strlen(path);
  if (length >= kOpenPathCapacity) {
    fd = -1;
    MSGPrint(stderr, "serial device path too long (%zu characters, at most %zu): %s\n", length,
             kOpenPathCapacity - 1, path);
  } else {
    fd = serialOpen(path, O_RDWR | O_NOCTTY | O_SYNC);
    if (fd < 0) MSGPrint(stderr, "error opening port %s\n", path);
  }
  if (superseded >= 0 && superseded != fd) serialClose(superseded);
  if (fd < 0) return 1;

  speed_t speed;
  if (!baudConstant(baud, speed)) {
    MSGPrint(stdout, "invalid baud rate!!!\n");
    std::fflush(stdout);
    return 1;
  }
  SERSet_interface_attribs(fd, static_cast<int>(speed), 0, handshake);
  SERSet_blocking(fd, 0);
  return 0;
}

int SERSet_interface_attribs(int fd, int speed, int parity, int /*handshake: recorded only*/) {
  termios tty;
  std::memset(&tty, 0, sizeof tty);
  if (serialTcgetattr(fd, &tty) != 0) {
    MSGPrint(stdout, "error %d from tcgetattr", errno);
    std::fflush(stdout);
    return -1;
  }
  serialCfsetospeed(&tty, static_cast<speed_t>(speed));
  serialCfsetispeed(&tty, static_cast<speed_t>(speed));
  tty.c_cflag = (tty.c_cflag & ~CSIZE) | CS8;
  // A raw 8-bit line: besides flow control, no CR/NL translation (the kernel's default
  // ICRNL turns every 0x0D of the board into 0x0A), no stripping and no parity marking.
  tty.c_iflag &= ~(IGNBRK | IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
  tty.c_lflag = 0;
  tty.c_oflag = 0;
  tty.c_cc[VMIN] = 0;
  tty.c_cc[VTIME] = 5;
  tty.c_cflag |= CLOCAL | CREAD;
  tty.c_cflag &= ~(PARENB | PARODD);
  tty.c_cflag |= static_cast<tcflag_t>(parity);
  tty.c_cflag &= ~CSTOPB;
  tty.c_cflag &= ~CRTSCTS;
  if (serialTcsetattr(fd, TCSANOW, &tty) != 0) {
    MSGPrint(stdout, "error %d from tcsetattr\n", errno);
    std::fflush(stdout);
    return -1;
  }
  return 0;
}

int SERSet_blocking(int fd, int should_block) {
  termios tty;
  std::memset(&tty, 0, sizeof tty);
  if (serialTcgetattr(fd, &tty) != 0) {
    MSGPrint(stdout, "error %d from tggetattr\n", errno);
    std::fflush(stdout);
    return -1;
  }
  tty.c_cc[VMIN] = should_block != 0 ? 1 : 0;
  tty.c_cc[VTIME] = 5;  // 0.5 s
  if (serialTcsetattr(fd, TCSANOW, &tty) != 0) {
    MSGPrint(stdout, "error %d setting term attributes", errno);
    std::fflush(stdout);
    return -1;
  }
  return 0;
}

int SERSendChar(int interface, int c) {
  useInterface(interface);
  unsigned char byte = static_cast<unsigned char>(c & 0xFF);
  const ssize_t written = serialWrite(fd, &byte, 1);
  dropIfDead(written);
  return written == 1 ? 0 : 1;
}

int SERSend(int interface, const char* text) {
  useInterface(interface);
  if (text != nullptr) dropIfDead(serialWrite(fd, text, std::strlen(text)));
  return 0;
}

int SERReceive(int interface, char* buf, int size) {
  useInterface(interface);
  if (buf == nullptr || size < 1) return -1;
  ssize_t n = serialRead(fd, buf, static_cast<size_t>(size - 1));
  if (n < 0) {
    dropIfDead(n);
    buf[0] = '\0';
    return static_cast<int>(n);
  }
  buf[n] = '\0';
  return static_cast<int>(n);
}

int SERReceiveChar(int interface) {
  useInterface(interface);
  unsigned char byte = 0;
  const ssize_t n = serialRead(fd, &byte, 1);
  dropIfDead(n);
  return n == 1 ? byte : ' ';
}

int SERCheck(int interface) {
  useInterface(interface);
  int garbled = 0;
  for (int attempt = 0; attempt < SERProbeTries; ++attempt) {
    if (attempt >= kEndingProbeTries && SAFEEnding() != 0) break;  // keep a stop bounded
    SERSendChar(interface, kProbeByte);
    clockSleepUs(kProbeReplyWaitUs);
    const int answer = SERReceiveChar(interface);
    if (answer == kReady) {
      SERFlush(interface);
      return 0;
    }
    // A blank is also what a time-out reads as: a silent board is not a garbled one.
    garbled = answer == ' ' ? 0 : garbled + 1;
    if (garbled >= kGarbledProbeAnswers) break;
    if (SERReceiveChar(interface) == kRefused) {
      SERFlush(interface);
      return 1;
    }
  }
  SERClose(interface);
  return 1;
}

int SERFlush(int interface) {
  useInterface(interface);
  clockSleepUs(kFlushWaitUs);
  serialTcflush(fd, TCIOFLUSH);
  return 0;
}

int SERClose(int interface) {
  useInterface(interface);
  if (fd >= 0) serialClose(fd);
  fd = -1;
  SERType = -1;
  return 0;
}

int SERCommand(const char* cmd) {
  for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
    SERSend(1, cmd);
    clockSleepUs(kCommandReplyWaitUs);
    char reply[kReplyCapacity];
    if (SERReceive(1, reply, sizeof reply) > 0) {
      if (reply[0] == kReady) return 0;
      std::fprintf(stderr, "error: repeat cmd: %s; reply: %s\n", cmd, reply);
    }
    clockSleepUs(kCommandRetryWaitUs);
  }
  return 1;
}

int SERComRet(const char* cmd, int kind, int& a, int& b, int& c, char* text) {
  for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
    SERSend(1, cmd);
    clockSleepUs(kCommandReplyWaitUs);
    char reply[kReplyCapacity];
    if (SERReceive(1, reply, sizeof reply) > 0) {
      if (kind < 1 || kind > 4) {
        std::fprintf(stderr, "SERCmd %d parameters\n", kind);
        SERFlush(1);
        return 1;
      }
      bool framed = false;
      int converted = parseReply(reply, kind, a, b, c, text, framed);
      if (framed && converted == kind + 2) return 0;
      std::fprintf(stderr, "error repeat cmd (read %d values of %d): %s\nreply: %s\n", converted,
                   kind, cmd, reply);
      SERFlush(1);
    }
    clockSleepUs(kCommandRetryWaitUs);
  }
  return 1;
}

int SERComRet1(const char* cmd, int& a) {
  int b = 0, c = 0;
  return SERComRet(cmd, 1, a, b, c, nullptr);
}

int SERComRet2(const char* cmd, int& a, int& b) {
  int c = 0;
  return SERComRet(cmd, 2, a, b, c, nullptr);
}

int SERComRet3(const char* cmd, int& a, int& b, int& c) {
  return SERComRet(cmd, 3, a, b, c, nullptr);
}

int SERComRet4(const char* cmd, char* text) {
  int a = 0, b = 0, c = 0;
  return SERComRet(cmd, 4, a, b, c, text);
}
