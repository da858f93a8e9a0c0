// What httpget.exe's calls give back: a value, or the failure that stopped
// them. The shape of platform::Result, with a failure that carries its kind
// (the exit code it ends the run with) and its text (the line for standard
// error, without the program name and the line end).
#pragma once
#include <cassert>
#include <string>
#include <utility>

#include "httpget/exit_codes.h"

namespace httpget {

struct Failure {
  int code = exit_done;  // exit_done only while nothing failed
  std::string reason;
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)), ok_(true) {}
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // The value; only of a call that succeeded.
  const T& value() const& {
    assert(ok_);
    return value_;
  }
  T&& value() && {
    assert(ok_);
    return std::move(value_);
  }
  // Why the call failed; only of one that did.
  const Failure& failure() const {
    assert(!ok_);
    return failure_;
  }

 private:
  T value_{};
  Failure failure_;
  bool ok_ = false;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;  // success
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Failure& failure() const {
    assert(!ok_);
    return failure_;
  }

 private:
  Failure failure_;
  bool ok_ = true;
};

}  // namespace httpget
