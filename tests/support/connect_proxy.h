#pragma once
// A small HTTP CONNECT proxy on 127.0.0.1 for proxy tests. It tunnels only to 127.0.0.1 and
// records every CONNECT target it was asked for.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zimo::test {

class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // "host:port" of every CONNECT request, in order.
  std::vector<std::string> targets();

 private:
  void accept_loop();
  void serve(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<std::thread> workers_;
  std::vector<int> open_;
  std::thread acceptor_;
};

}  // namespace zimo::test
