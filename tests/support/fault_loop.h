// Running code once for each counted platform operation it reaches, with
// that operation failing (see platform/fault.h).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/fault.h"

namespace testing_support {

// For n = 1, 2, ...: arms the n-th counted operation to fail, calls `run()`,
// disarms, and hands the run's result to `check(n, result)`. Stops after the
// first run that never reached its armed operation: it ran without a fault
// and is checked too. Returns its n, one more than the operations a whole
// run counts. Everything `run` does through the platform layer is counted,
// so it prepares its files with the helpers of files.h. A fatal failure in
// `check` ends the loop, as it ends the test.
template <class Run, class Check>
long for_each_failing_operation(Run run, Check check) {
  struct Disarm {
    ~Disarm() { platform::fault::fail_operation(0); }
  };
  constexpr long bound = 1000;  // a run that keeps reaching further is broken
  for (long n = 1; n <= bound; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n) + " failing");
    bool reached = false;
    auto result = [&] {
      Disarm disarm;
      platform::fault::fail_operation(n);
      auto r = run();
      reached = platform::fault::operations_counted() >= n;
      return r;
    }();
    check(n, result);
    if (!reached || ::testing::Test::HasFatalFailure()) return n;
  }
  ADD_FAILURE() << "the run still reaches operation " << bound;
  return bound;
}

}  // namespace testing_support
