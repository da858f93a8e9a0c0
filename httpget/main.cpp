// httpget.exe: one HTTP exchange, described by an order file.
//
//   httpget.exe @ORDER-FILE
//
// The exit codes are listed in exit_codes.h; the settings in settings.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "httpget/exchange.h"
#include "httpget/exit_codes.h"
#include "httpget/order_file.h"
#include "httpget/request_entity.h"
#include "httpget/settings.h"
#include "httpget/transfer.h"
#include "httpget/version.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/out_of_memory.h"

// The sanitizers' leak check, which a normal exit runs, where the build
// has it; null in every other build.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

// Ends the run with `code`. Not through exit(): its handlers only free what
// the process gives back anyway (OpenSSL's tables: 0.65 of the 16.3 million
// instructions an exchange takes); the page and header files are closed by
// then, and the console writes unbuffered.
[[noreturn]] void end_run(int code) {
  std::fflush(nullptr);
  if (__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
  std::_Exit(code);
}

int fail(const httpget::Failure& failure) {
  platform::console_printf(platform::Stream::err, "%s: %s\n", httpget::program_name, failure.reason.c_str());
  return failure.code;
}

// The exchange itself, on the started transport.
int exchange(const char* order_path) {
  using namespace httpget;
  const Result<Settings> settings = load_settings();
  if (!settings) return fail(settings.failure());
  const Result<Order> order = read_order_file(order_path);
  if (!order) return fail(order.failure());
  Result<RequestEntity> entity = RequestEntity{};
  if (order.value().method == Order::Method::post)
    entity = read_request_entity(order.value().request_header.c_str(), order.value().request_body.c_str());
  if (!entity) return fail(entity.failure());
  if (Result<> exchanged = run_exchange(order.value(), entity.value(), settings.value()); !exchanged)
    return fail(exchanged.failure());
  return exit_done;
}

// The exchange that the order file at `order_path` describes. The transport
// (libcurl, and with it TLS) is set up for it alone: --help, --version and a
// bad command line answer without.
int run_order(const char* order_path) {
  using namespace httpget;
  if (Result<> started = start_transport(); !started) return fail(started.failure());
  const int code = exchange(order_path);
  stop_transport();
  return code;
}

int run(int argc, char** argv) {
  using namespace httpget;
  // --help and --version, as the whole first argument, answer on standard
  // output and do nothing else.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    platform::console_printf(platform::Stream::out,
                             "usage: %s @order-file\n"
                             "       %s --help | --version\n"
                             "Performs the one HTTP exchange that the order file describes.\n",
                             program_name, program_name);
    return exit_done;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    platform::console_printf(platform::Stream::out, "%s %s\n%s\n", program_name, program_version,
                             transport_version().c_str());
    return exit_done;
  }
  if (argc != 2 || argv[1][0] != '@' || argv[1][1] == '\0')
    return fail({exit_bad_order, std::string("usage: ") + program_name + " @order-file"});
  return run_order(argv[1] + 1);
}

}  // namespace

int main(int argc, char** argv) {
  platform::take_arguments(argc, argv);
  platform::end_on_exhausted_memory(platform::Stream::err, "httpget.exe: out of memory\n", httpget::exit_other_failure);
  end_run(run(argc, argv));
}
