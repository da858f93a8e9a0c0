/*
 * Gives tests a loopback port where a Python child process answers HTTP, and another that is held
 * but refuses connections; each port is learned at run time and put into URLs.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

LoopbackServer::LoopbackServer(const std::vector<std::string>& options) {
  // -u leaves Python's output unbuffered, so the port line reaches the pipe at once.
  std::vector<std::string> args = {"-u", HTTP_SERVER_SCRIPT};
  args.insert(args.end(), options.begin(), options.end());
  process_.start("/usr/bin/python3", args, "/", {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}}, Streams::lines);
  std::string line = process_.read_line(20000);
  // A timeout or an early end gives an empty line, which becomes 0 and is refused below.
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) throw std::runtime_error("the test HTTP server did not start");
}

LoopbackServer::~LoopbackServer() {
  process_.close_input();  // the server ends when its input closes
  process_.wait(5000);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// A server still running at the timeout is killed by wait, which then gives -1.
bool LoopbackServer::wait_for_end(int timeout_ms) { return process_.wait(timeout_ms) >= 0; }

ClosedPort::ClosedPort() {
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays 0, so the kernel picks a free one and getsockname reads it back.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no free loopback port");
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
  if (socket_ >= 0) close(socket_);
}

std::string ClosedPort::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
