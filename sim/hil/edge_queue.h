// The lines' level changes on their way from the threads that set them (the program's PWM
// threads, its signal handlers) to the thread that drives the world: a bounded queue that
// takes an entry without a lock or an allocation, so a signal handler may push. One reader.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace sim::hil {

struct LineEdge {
  int64_t t_ns = 0;
  int line = 0;
  int level = 0;
};

class EdgeQueue {
 public:
  static constexpr uint32_t kCapacity = 1u << 14;

  EdgeQueue() {
    for (uint32_t i = 0; i < kCapacity; ++i) cells_[i].sequence.store(i);
  }

  // False when the queue is full: the reader has fallen behind by kCapacity edges.
  bool push(const LineEdge& edge) {
    uint32_t at = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[at % kCapacity];
      const uint32_t seq = cell.sequence.load(std::memory_order_acquire);
      const int32_t diff = static_cast<int32_t>(seq - at);
      if (diff == 0) {
        if (tail_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
          cell.edge = edge;
          cell.sequence.store(at + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
      } else {
        at = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // The oldest edge whose push is complete; nothing when there is none.
  std::optional<LineEdge> pop() {
    Cell& cell = cells_[head_ % kCapacity];
    const uint32_t seq = cell.sequence.load(std::memory_order_acquire);
    if (static_cast<int32_t>(seq - (head_ + 1)) < 0) return std::nullopt;
    const LineEdge edge = cell.edge;
    cell.sequence.store(head_ + kCapacity, std::memory_order_release);
    ++head_;
    return edge;
  }

  uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Cell {
    std::atomic<uint32_t> sequence{0};
    LineEdge edge;
  };
  static_assert(std::atomic<uint32_t>::is_always_lock_free);
  std::array<Cell, kCapacity> cells_;
  std::atomic<uint32_t> tail_{0};
  uint32_t head_ = 0;  // the reader's
  std::atomic<uint32_t> dropped_{0};
};

}  // namespace sim::hil
