/*
 * Carries bytes between a host's terminal calls and simulated devices on a virtual clock. A write
 * stamps each byte with its arrival time and queues it on the line; the clock, through nextEventNs
 * and runEvents, or the next read, write or flush hands due bytes to the device. A read pulls what
 * the device has ready and otherwise moves the clock to the next moment that could matter.
 * Settings and queue belong to the line, so descriptors open on the same path share them, while an
 * open file holds its flags and the plug count it was opened at. Whoever changes a queue outside
 * delivery must call reschedule, because the clock's next event depends on it.
 */
#include "sim/devices/serial_ports.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {
constexpr int64_t kVtimeUnitNs = 100'000'000;  // VTIME counts tenths of a second
constexpr int kBitsPerByte = 10;               // start, 8 data, stop

// ICRNL and ONLCR are on at first, so carriage returns and newlines are translated both ways until
// the host sets a raw mode. The local flags are only kept for tcgetattr: read goes by VMIN and
// VTIME, here 1 and 0, which means wait for one byte without a timer.
termios freshLineSettings() {
  termios tio{};
  tio.c_iflag = ICRNL | IXON;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_cflag = CS8 | CREAD | HUPCL;
  tio.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  return tio;
}
}  // namespace

SerialPorts::SerialPorts(VirtualClock& clock, FileDescriptors& fds, const MachineTiming& timing)
    : clock_(clock), fds_(fds), timing_(timing) {
  clock_.addEvents(*this, EventOrder::Deliveries);
}

// Gives -1 when no byte is in flight. Looking at each queue's front is enough, since bytes are
// queued in order of arrival.
int64_t SerialPorts::nextEventNs() const {
  int64_t next = -1;
  for (const auto& [path, line] : lines_) {
    if (line->to_device.empty()) continue;
    int64_t t = line->to_device.front().first;
    next = next < 0 ? t : std::min(next, t);
  }
  return next;
}

// The time passed in is not needed, because deliverSent compares against the clock itself.
void SerialPorts::runEvents(int64_t) {
  for (auto& [path, line] : lines_) deliverSent(*line);
}

void SerialPorts::attach(const std::string& path, SerialDevice& device) {
  auto line = std::make_unique<Line>();
  line->device = &device;
  line->tio = freshLineSettings();
  lines_[path] = std::move(line);
}

// At 9600 baud a byte takes 10 * 1,000,000,000 / 9600 = 1,041,666 ns, the fraction dropped.
int64_t SerialPorts::byteTimeNs(speed_t speed) {
  static const std::pair<speed_t, int64_t> kRates[] = {
      {B50, 50},       {B75, 75},         {B110, 110},      {B134, 134},     {B150, 150},
      {B200, 200},     {B300, 300},       {B600, 600},      {B1200, 1200},   {B1800, 1800},
      {B2400, 2400},   {B4800, 4800},     {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
  int64_t baud = 115200;
  for (const auto& [s, rate] : kRates) {
    if (s == speed) baud = rate;
  }
  return kBitsPerByte * 1'000'000'000LL / baud;
}

SerialPorts::OpenFile* SerialPorts::find(int fd) {
  auto it = open_.find(fd);
  return it == open_.end() ? nullptr : &it->second;
}

int SerialPorts::open(const char* path, int flags) {
  clock_.charge(timing_.serial_call_ns);
  if (path == nullptr) {
    errno = EFAULT;
    return -1;
  }
  auto it = lines_.find(path);
  if (it == lines_.end() || !it->second->present) {
    errno = ENOENT;
    return -1;
  }
  int fd = fds_.allocate();
  // Keeping the current plug count ties the file to this connection. A file opened at count 0 is
  // dead while the device is away, and still dead afterwards, when the line's count is 1.
  open_[fd] = OpenFile{it->second.get(), flags, it->second->plugged};
  return fd;
}

void SerialPorts::setPresent(const std::string& path, bool present) {
  auto it = lines_.find(path);
  // Setting the state it already has changes nothing, so a repeated call neither power-cycles the
  // device nor kills open files.
  if (it == lines_.end() || it->second->present == present) return;
  Line& line = *it->second;
  line.present = present;
  // Bytes still on the wire are lost with the connection, and the clock must forget the delivery
  // it had planned for them.
  line.to_device.clear();
  clock_.reschedule(*this);
  line.device->powerCycle();
  if (present) ++line.plugged;
}

int SerialPorts::close(int fd) {
  clock_.charge(timing_.serial_call_ns);
  if (open_.erase(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

// Passes on the bytes whose arrival time has come, each with its own time rather than the current
// one, so a late call does not distort what the device sees.
void SerialPorts::deliverSent(Line& line) {
  while (!line.to_device.empty() && line.to_device.front().first <= clock_.now()) {
    auto [t, byte] = line.to_device.front();
    line.to_device.pop_front();
    line.device->hostSent(byte, t);
  }
}

// Takes bytes from the device only while there is room, so the rest stays there for a later read.
// Gives the number stored, which can be 0 even though bytes were consumed, when IGNCR dropped
// them.
size_t SerialPorts::takeArrived(Line& line, uint8_t* out, size_t room) {
  size_t got = 0;
  const tcflag_t iflag = line.tio.c_iflag;
  while (got < room) {
    std::optional<int64_t> next = line.device->nextByteTime();
    if (!next || *next > clock_.now()) break;
    uint8_t b = line.device->takeByte();
    // The terminal's input processing, which a raw line switches off.
    if (iflag & ISTRIP) b &= 0x7F;
    if (b == '\r' && (iflag & IGNCR)) continue;
    if (b == '\r' && (iflag & ICRNL))
      b = '\n';
    else if (b == '\n' && (iflag & INLCR))
      b = '\r';
    out[got++] = b;
  }
  return got;
}

// Any call on a descriptor: charges the call, then gives the file; an unknown descriptor is
// EBADF.
SerialPorts::OpenFile* SerialPorts::chargedFile(int fd) {
  OpenFile* file = find(fd);
  clock_.charge(timing_.serial_call_ns);
  if (!file) errno = EBADF;
  return file;
}

// A read or write: one whose board went away is EIO, as a USB serial port behaves.
SerialPorts::OpenFile* SerialPorts::liveFile(int fd) {
  OpenFile* file = chargedFile(fd);
  if (file && file->dead()) {
    errno = EIO;
    return nullptr;
  }
  return file;
}

// Blocks in simulated time: each pass collects what has arrived, checks the reasons to return,
// then advances the clock to the next event that could change the outcome.
ssize_t SerialPorts::read(int fd, void* buf, size_t count) {
  OpenFile* file = liveFile(fd);
  if (!file) return -1;
  if (count == 0) return 0;
  Line& line = *file->line;
  auto* out = static_cast<uint8_t*>(buf);
  const cc_t vmin = line.tio.c_cc[VMIN];
  const int64_t vtime_ns = line.tio.c_cc[VTIME] * kVtimeUnitNs;
  const bool nonblocking = (file->flags & O_NONBLOCK) != 0;
  // The count that ends the wait. VMIN 10 with room for 4 waits for 4, since more could never be
  // stored; VMIN 0 is content with one byte.
  const size_t wanted = vmin == 0 ? 1 : std::min<size_t>(vmin, count);
  // VMIN 0: one timer for the whole read. VMIN > 0: a timer between bytes, started by the
  // first byte.
  int64_t deadline = (vmin == 0 && vtime_ns > 0) ? clock_.now() + vtime_ns : -1;
  size_t got = 0;
  for (;;) {
    if (file->dead()) {  // unplugged while the read waited
      if (got > 0) return static_cast<ssize_t>(got);
      errno = EIO;
      return -1;
    }
    // Deliver before collecting, so that a device's answer to a byte that has just arrived can be
    // picked up in the same pass.
    deliverSent(line);
    size_t now_got = takeArrived(line, out + got, count - got);
    got += now_got;
    // Each arrival restarts the timer between bytes: with VTIME 5 the read ends 500 ms after the
    // latest byte, even if VMIN was not reached.
    if (now_got > 0 && vmin > 0 && vtime_ns > 0) deadline = clock_.now() + vtime_ns;
    if (got >= wanted) return static_cast<ssize_t>(got);
    if (nonblocking) {
      if (got > 0) return static_cast<ssize_t>(got);
      errno = EAGAIN;
      return -1;
    }
    if (vmin == 0 && vtime_ns == 0) return static_cast<ssize_t>(got);
    if (deadline >= 0 && clock_.now() >= deadline) return static_cast<ssize_t>(got);

    int64_t next = -1;
    auto consider = [&next](int64_t t) { next = next < 0 ? t : std::min(next, t); };
    if (!line.to_device.empty()) consider(line.to_device.front().first);
    if (auto t = line.device->nextByteTime()) consider(*t);
    if (deadline >= 0) consider(deadline);
    // With no byte or timer ahead, only the next tick can bring something. It cannot be waited for
    // from inside a tick or while the clock is held.
    if (next < 0 && !clock_.inTick() && !clock_.held() && clock_.nextTickDue() >= 0) {
      consider(clock_.nextTickDue());  // the tick may write to the line
    }
    if (next < 0) {
      std::fprintf(stderr, "sim: serial read waits for ever: nothing can arrive (fd %d)\n", fd);
      if (got > 0) return static_cast<ssize_t>(got);
      errno = EIO;
      return -1;
    }
    // Moving at least 1 ns ensures progress when the next event is already due; otherwise the loop
    // could spin at one instant.
    clock_.advanceTo(std::max(next, clock_.now() + 1));
  }
}

ssize_t SerialPorts::write(int fd, const void* buf, size_t count) {
  OpenFile* file = liveFile(fd);
  if (!file) return -1;
  Line& line = *file->line;
  deliverSent(line);
  const int64_t byte_ns = byteTimeNs(cfgetospeed(&line.tio));
  const bool crlf = (line.tio.c_oflag & OPOST) && (line.tio.c_oflag & ONLCR);
  auto send = [&](uint8_t b) {
    // A byte starts now on an idle line, or else when the one before it has finished. Three bytes
    // written at time 0 at 9600 baud arrive at 1,041,666, 2,083,332 and 3,124,998 ns.
    int64_t start = std::max(clock_.now(), line.tx_free_ns);
    line.tx_free_ns = start + byte_ns;
    line.to_device.emplace_back(line.tx_free_ns, b);
  };
  const auto* in = static_cast<const uint8_t*>(buf);
  for (size_t i = 0; i < count; ++i) {
    // A translated newline takes two byte times on the wire, but the count returned is still that
    // of the caller's bytes.
    if (crlf && in[i] == '\n') send('\r');
    send(in[i]);
  }
  clock_.reschedule(*this);
  // The terminal buffers the bytes; the call returns before they are on the wire.
  return static_cast<ssize_t>(count);
}

int SerialPorts::tcgetattr(int fd, termios* tio) {
  OpenFile* file = chargedFile(fd);
  if (!file) return -1;
  if (!tio) {
    errno = EFAULT;
    return -1;
  }
  *tio = file->line->tio;
  return 0;
}

int SerialPorts::tcsetattr(int fd, int optional_actions, const termios* tio) {
  OpenFile* file = chargedFile(fd);
  if (!file) return -1;
  if (!tio) {
    errno = EFAULT;
    return -1;
  }
  Line& line = *file->line;
  if (optional_actions != TCSANOW && optional_actions != TCSADRAIN &&
      optional_actions != TCSAFLUSH) {
    errno = EINVAL;
    return -1;
  }
  // Draining happens under the old settings, before the new ones are stored. With TCSANOW, queued
  // bytes keep the arrival times worked out at the old speed.
  if (optional_actions != TCSANOW) {
    clock_.advanceTo(line.tx_free_ns);  // wait until what was written is on the wire
    deliverSent(line);
  }
  if (optional_actions == TCSAFLUSH) line.device->dropPendingToHost();
  line.tio = *tio;
  return 0;
}

int SerialPorts::tcflush(int fd, int queue_selector) {
  OpenFile* file = chargedFile(fd);
  if (!file) return -1;
  Line& line = *file->line;
  if (queue_selector != TCIFLUSH && queue_selector != TCOFLUSH && queue_selector != TCIOFLUSH) {
    errno = EINVAL;
    return -1;
  }
  // Bytes that have already crossed the wire belong to the device, so they are delivered before
  // the flush discards the rest.
  deliverSent(line);
  if (queue_selector != TCOFLUSH) line.device->dropPendingToHost();
  if (queue_selector != TCIFLUSH) {
    line.to_device.clear();
    // Frees the wire at once; otherwise the next write would queue behind bytes that no longer
    // exist.
    line.tx_free_ns = clock_.now();
    clock_.reschedule(*this);
  }
  return 0;
}

}  // namespace sim
