// What a call into the host gives back.
//
// Every call of this layer returns a Status (success, or the system's reason
// for a failure) or a Result (a value, or that reason). Nothing is left in a
// process-wide slot, and the compiler warns where a caller drops either.
// The reason is an errno value on every host.
#pragma once
#include <cassert>
#include <cerrno>
#include <utility>

namespace platform {

// The system's text for a reason, in the C locale.
const char* error_text(int reason);

class [[nodiscard]] Status {
 public:
  // Success.
  constexpr Status() = default;
  // A failure for `reason` (an errno value; 0 counts as an I/O error, so
  // that a failure never reads as success).
  static constexpr Status failure(int reason) { return Status(reason != 0 ? reason : EIO); }

  constexpr bool ok() const { return reason_ == 0; }
  constexpr explicit operator bool() const { return ok(); }
  // 0 on success.
  constexpr int reason() const { return reason_; }
  const char* text() const { return error_text(reason_); }

 private:
  constexpr explicit Status(int reason) : reason_(reason) {}
  int reason_ = 0;
};

template <class T>
class [[nodiscard]] Result {
 public:
  constexpr Result(T value) : value_(std::move(value)) {}
  // A failed Status; a successful one would carry no value.
  constexpr Result(Status failed) : status_(failed.ok() ? Status::failure(0) : failed) {}

  constexpr bool ok() const { return status_.ok(); }
  constexpr explicit operator bool() const { return ok(); }
  // The value; only of a call that succeeded (debug builds stop on any
  // other).
  constexpr const T& value() const {
    assert(ok());
    return value_;
  }
  constexpr Status status() const { return status_; }
  constexpr int reason() const { return status_.reason(); }
  const char* text() const { return status_.text(); }

 private:
  T value_{};
  Status status_;
};

}  // namespace platform
