/*
 * Keeps a GPIO chip in memory as one table of line levels, one of line owners and a fixed pool of
 * request slots. A slot goes from free to building to live and back by atomic exchanges, so claims
 * need no mutex. The slot number that a claim returns is the key to later sets, reads and the
 * release. Callers speak in logical values numbered by position in the request; the levels kept
 * and reported are physical, with active-low lines inverted on the way in and out.
 */
#include "sim/hil/gpio_chip_emulator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim::hil {

namespace {

// A line may ask for one of these or neither, but a request giving a line both is refused.
constexpr uint64_t kDirections = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_OUTPUT;

// In every mask here, bit i means the i-th line of the request, not GPIO i of the chip.
bool bit(uint64_t bits, int i) {
  return ((bits >> i) & 1u) != 0;
}

// A line's own flags: the request's, unless an attribute gives it its own.
uint64_t lineFlags(const gpio_v2_line_config& config, int i) {
  for (uint32_t a = 0; a < config.num_attrs && a < GPIO_V2_LINE_NUM_ATTRS_MAX; ++a) {
    const gpio_v2_line_config_attribute& attr = config.attrs[a];
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS && bit(attr.mask, i)) return attr.attr.flags;
  }
  return config.flags;
}

// The first value an output takes: the first attribute that gives one, else inactive.
int firstValue(const gpio_v2_line_config& config, int i) {
  for (uint32_t a = 0; a < config.num_attrs && a < GPIO_V2_LINE_NUM_ATTRS_MAX; ++a) {
    const gpio_v2_line_config_attribute& attr = config.attrs[a];
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && bit(attr.mask, i)) {
      return bit(attr.attr.values, i) ? 1 : 0;
    }
  }
  return 0;
}

}  // namespace

int EmulatedGpioChip::chipInfo(gpiochip_info& info) const {
  std::memset(&info, 0, sizeof info);
  std::snprintf(info.name, sizeof info.name, "%s", kName);
  std::snprintf(info.label, sizeof info.label, "%s", kLabel);
  info.lines = kLines;
  return 0;
}

int EmulatedGpioChip::lineInfo(gpio_v2_line_info& info) const {
  // The struct is both question and answer, so the offset must be read before the memset wipes it.
  const uint32_t offset = info.offset;
  if (offset >= static_cast<uint32_t>(kLines)) return -EINVAL;
  std::memset(&info, 0, sizeof info);
  info.offset = offset;
  std::snprintf(info.name, sizeof info.name, "GPIO%u", offset);
  const int owner = owner_[offset].load();
  info.flags = GPIO_V2_LINE_FLAG_INPUT;
  if (owner >= 0) {
    info.flags = GPIO_V2_LINE_FLAG_USED | GPIO_V2_LINE_FLAG_OUTPUT;
    std::snprintf(info.consumer, sizeof info.consumer, "%s", "emulated request");
  }
  return 0;
}

// Works in three passes: check everything, take a slot and every line, then drive the first
// levels. A refused request therefore changes no level and tells the listener nothing.
int EmulatedGpioChip::requestLines(gpio_v2_line_request& request, int fd) {
  const uint32_t count = request.num_lines;
  if (count == 0 || count > GPIO_V2_LINES_MAX) return -EINVAL;
  for (uint32_t i = 0; i < count; ++i) {
    if (request.offsets[i] >= static_cast<uint32_t>(kLines)) return -EINVAL;
    const uint64_t direction = lineFlags(request.config, static_cast<int>(i)) & kDirections;
    if (direction == kDirections) return -EINVAL;
  }
  int slot = -1;
  for (int s = 0; s < kMaxRequests && slot < 0; ++s) {
    // A failed exchange overwrites its expected value with the state it found, so this must start
    // fresh for each slot. The same holds for the line owner below.
    int free = kFree;
    if (requests_[s].state.compare_exchange_strong(free, kBuilding)) slot = s;
  }
  if (slot < 0) return -ENOMEM;
  Request& r = requests_[slot];
  // Slots are reused, so the last request's count and masks must go first. The count then grows
  // with each line taken, which lets the busy path give back exactly those lines.
  r.count = 0;
  r.outputs = 0;
  r.active_low = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int line = static_cast<int>(request.offsets[i]);
    int none = -1;
    if (!owner_[line].compare_exchange_strong(none, slot)) {
      // Taken already (by another request, or twice in this one): give back what was taken.
      for (int k = 0; k < r.count; ++k) owner_[r.lines[k]].store(-1);
      r.state.store(kFree);
      return -EBUSY;
    }
    r.lines[r.count++] = line;
    const uint64_t flags = lineFlags(request.config, static_cast<int>(i));
    if ((flags & GPIO_V2_LINE_FLAG_ACTIVE_LOW) != 0) r.active_low |= uint64_t{1} << i;
    if ((flags & GPIO_V2_LINE_FLAG_OUTPUT) != 0) r.outputs |= uint64_t{1} << i;
  }
  for (int i = 0; i < r.count; ++i) {
    if (bit(r.outputs, i)) {
      const int value = firstValue(request.config, i);
      // An active-low output asked to start at 0, inactive, is driven to level 1.
      drive(r.lines[i], bit(r.active_low, i) ? 1 - value : value, LineEvent::Claim);
    } else {
      tell(LineEvent::Claim, r.lines[i], levels_[r.lines[i]].load());
    }
  }
  request.fd = fd;
  // Going live comes last: sets and reads refuse the slot until its lines and masks are complete.
  r.state.store(kLive);
  return slot;
}

int EmulatedGpioChip::setValues(int slot, const gpio_v2_line_values& values) {
  if (slot < 0 || slot >= kMaxRequests || requests_[slot].state.load() != kLive) return -EBADF;
  const Request& r = requests_[slot];
  // The whole mask is checked before any line is driven, so a mask that includes an input gives
  // -EPERM with no output moved.
  for (int i = 0; i < r.count; ++i) {
    if (bit(values.mask, i) && !bit(r.outputs, i)) return -EPERM;
  }
  for (int i = 0; i < r.count; ++i) {
    if (!bit(values.mask, i)) continue;
    const int value = bit(values.bits, i) ? 1 : 0;
    drive(r.lines[i], bit(r.active_low, i) ? 1 - value : value, LineEvent::Set);
  }
  return 0;
}

int EmulatedGpioChip::getValues(int slot, gpio_v2_line_values& values) const {
  if (slot < 0 || slot >= kMaxRequests || requests_[slot].state.load() != kLive) return -EBADF;
  const Request& r = requests_[slot];
  uint64_t bits = 0;
  for (int i = 0; i < r.count; ++i) {
    if (!bit(values.mask, i)) continue;
    // The exclusive or undoes the inversion: level 0 on an active-low line reads as 1. Outputs
    // read back the level last driven, and positions outside the mask come back as 0.
    const int value = levels_[r.lines[i]].load() ^ (bit(r.active_low, i) ? 1 : 0);
    if (value != 0) bits |= uint64_t{1} << i;
  }
  values.bits = bits;
  return 0;
}

void EmulatedGpioChip::release(int slot) {
  if (slot < 0 || slot >= kMaxRequests) return;
  Request& r = requests_[slot];
  int live = kLive;
  // Only one caller can move the slot out of live, so a second release of the same slot does
  // nothing.
  if (!r.state.compare_exchange_strong(live, kBuilding)) return;
  for (int i = 0; i < r.count; ++i) {
    // The release is told while the line is still owned, so it comes before the claim of whoever
    // takes the line next. The slot is freed only after the loop, which still reads its list of
    // lines.
    tell(LineEvent::Release, r.lines[i], levels_[r.lines[i]].load());
    owner_[r.lines[i]].store(-1);
  }
  r.state.store(kFree);
}

void EmulatedGpioChip::drive(int line, int level, LineEvent event) {
  // Exchanging, rather than loading and then storing, gives each caller the level it really
  // replaced: of two threads raising a low line at once, just one reports the change.
  const int was = levels_[line].exchange(level);
  // A claim is always told (it starts the line's record); a set only when the level moved.
  if (event == LineEvent::Claim || was != level) tell(event, line, level);
}

void EmulatedGpioChip::tell(LineEvent event, int line, int level) {
  if (listener_ != nullptr) listener_->lineChanged(LineRow{now_(), event, line, level});
}

}  // namespace sim::hil
