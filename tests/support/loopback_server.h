// The test HTTP server (http_server.py) on 127.0.0.1, started on a free port
// and stopped with the test.
#pragma once
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace testing_support {

class LoopbackServer {
 public:
  // Starts the server with the given options (--root, --log, ...).
  explicit LoopbackServer(const std::vector<std::string>& options = {});
  ~LoopbackServer();
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by the path.
  std::string url(const std::string& path) const;
  // Waits until the server has ended by itself (--die-at); true when it did.
  bool wait_for_end(int timeout_ms);

 private:
  ChildProcess process_;
  int port_ = 0;
};

// A loopback port on which nothing listens: bound and never listening for
// as long as the object lives, so that no other test's server can take it
// meanwhile.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  // "http://127.0.0.1:PORT" followed by the path.
  std::string url(const std::string& path) const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
