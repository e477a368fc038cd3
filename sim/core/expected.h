// The simulator's one error style. Whatever can fail on outside input (a maze file, an
// option, a profile, the run configuration, an output file) returns an Expected: the value,
// or an Error whose message names the thing and the value and is fit to print after
// "maze-sim: ". Nothing in sim/ throws across a room's boundary; a fault of the simulator
// itself (a broken invariant) ends the run as an internal fault instead.
//
// A small stand-in for C++23's std::expected, with the part of its interface we use.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sim {

struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::move(value)) {}      // NOLINT: implicit, as std::expected
  Expected(Error error) : state_(std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }
  const std::string& message() const { return error().message; }

 private:
  std::variant<T, Error> state_;
};

// For what succeeds with nothing to give back (a file written).
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }
  const std::string& message() const { return error_.message; }

 private:
  Error error_;
  bool ok_ = true;
};

}  // namespace sim
