/*
 * Runs the CONNECT proxy on loopback. The constructor binds a free port and starts an accept
 * thread, which starts one worker running serve for each client. serve reads the request head,
 * records the target, and either opens an upstream on loopback or answers 403, then relays bytes
 * both ways until one side closes or stopping_ is set. The destructor sets stopping_, shuts down
 * the listener so accept returns and every client socket so workers wake, joins all threads, and
 * only then closes the descriptors. targets_, workers_ and open_ are shared under mutex_.
 */
#include "connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zimo::test {

namespace {

// Loops because send may write only part of the buffer. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE. A zero or failed send gives false.
bool send_all(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The zeroed address has port 0, so the kernel picks a free port, and getsockname reads it back
// into port_.
ConnectProxy::ConnectProxy() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("connect proxy: cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int fd : open_)
      ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& w : workers_)
    w.join();
  // Closed only now, so no descriptor number is reused while the shutdowns above run.
  for (int fd : open_)
    ::close(fd);
}

std::vector<std::string> ConnectProxy::targets() {
  std::lock_guard<std::mutex> hold(mutex_);
  return targets_;
}

// Once the destructor shuts the listener down, accept fails and the loop ends. Each client is
// added to open_ under the same lock as its worker, so the destructor shuts down every one of
// them.
void ConnectProxy::accept_loop() {
  while (!stopping_) {
    int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0)
      return;
    std::lock_guard<std::mutex> hold(mutex_);
    open_.push_back(client);
    workers_.emplace_back([this, client] { serve(client); });
  }
}

void ConnectProxy::serve(int client) {
  std::string head;
  char buf[4096];
  // Reads until the blank line that ends the head, or gives up past 8192 bytes. One recv may also
  // bring tunnel bytes after the head.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
    ssize_t n = ::recv(client, buf, sizeof buf, 0);
    if (n <= 0)
      return;
    head.append(buf, static_cast<std::size_t>(n));
  }
  // "CONNECT host:port HTTP/1.1"
  std::string target;
  if (head.starts_with("CONNECT ")) {
    auto end = head.find(' ', 8);
    target = head.substr(8, end == std::string::npos ? std::string::npos : end - 8);
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    targets_.push_back(target);
  }
  auto colon = target.rfind(':');
  std::string host = colon == std::string::npos ? "" : target.substr(0, colon);
  int upstream = -1;
  if (host == "127.0.0.1" || host == "localhost")
    upstream = connect_loopback(std::stoi(target.substr(colon + 1)));
  if (upstream < 0) {
    const char refuse[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
    send_all(client, refuse, sizeof refuse - 1);
    ::shutdown(client, SHUT_RDWR);
    return;
  }
  const char ok[] = "HTTP/1.1 200 Connection established\r\n\r\n";
  send_all(client, ok, sizeof ok - 1);
  // Anything the client sent after the head belongs to the tunnel.
  std::size_t rest = head.find("\r\n\r\n") + 4;
  if (rest < head.size())
    send_all(upstream, head.data() + rest, head.size() - rest);
  // The 200 ms poll timeout lets the loop notice stopping_ even when no data flows.
  pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
  while (!stopping_) {
    if (::poll(fds, 2, 200) < 0)
      break;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      // A closed or failed read, or a failed forward, ends the tunnel in both directions.
      done = n <= 0 || !send_all(fds[1 - i].fd, buf, static_cast<std::size_t>(n));
    }
    if (done)
      break;
  }
  ::close(upstream);
  ::shutdown(client, SHUT_RDWR);
}

}  // namespace zimo::test
