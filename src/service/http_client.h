#pragma once
// The one HTTPS client of the process. Every request to the service goes through it, so all of
// them share its kept-alive connections.
//
// What it promises on every transfer: HTTP/1.1 only (ALPN "http/1.1"), TLS 1.2 or 1.3, server
// certificates and names checked against the root set built into the binary (never the
// system's store), a 10 s connect limit inside the request's own total timeout, at most 10
// redirects, proxies only from the proxy variables of the environment, and, with an https
// origin, no URL that is not https, redirects included. Credential headers go only to the
// service origin (same scheme, host and port), also across redirects. What curl copies of a
// request or a reply is zeroed before curl frees it, and a collected reply's bytes are zeroed
// in curl's receive buffer at once.
//
// Threads: `send` may be called from any number of threads at once; each transfer runs on the
// calling thread and blocks it. No lock is held while a transfer runs, so a long-lived stream
// never holds up other requests. Never call it on the main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secure.h"

namespace zimo {

struct HttpHeader {
  std::string name;
  SecretString value;
  // A credential is sent only to the service origin, never to another host a redirect points
  // to, and the client wipes its own copies of it after the transfer.
  bool credential = false;
};

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  // Extra headers. "accept: */*" is sent unless an accept header is given here.
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;  // POST only; its content-type belongs in `headers`
  // From the start of the request until the reply body is read, redirects included.
  std::chrono::milliseconds timeout{70'000};
  // Reply bytes kept; a body longer than this ends the transfer with `too_large`.
  std::size_t max_body = std::numeric_limits<std::size_t>::max();
  // Streamed body: when set, the body of a 2xx reply goes here piece by piece as it arrives
  // instead of into `HttpReply::body`. Returning false ends the transfer. Other replies are
  // collected as usual.
  std::function<bool(std::string_view)> on_body;
  // With `on_body`: told the status once the head of a 2xx reply has arrived, before its
  // first piece (a stream may stay silent for long). Returning false ends the transfer.
  std::function<bool(std::uint16_t)> on_open;
  // Asked while the transfer waits (about every second, and for every piece); true ends it.
  std::function<bool()> cancelled;
};

struct HttpReply {
  std::uint16_t status = 0;
  std::string body;
  // The body went past `max_body`; `body` holds its first `max_body` bytes.
  bool too_large = false;
  // The caller ended the transfer (`on_body` returned false, or `cancelled`).
  bool stopped = false;
  // A streamed 2xx reply that ended other than cleanly (its timeout included, before or after
  // the first piece): the client's error text.
  std::optional<std::string> broken;
};

// Only tests set these, to point the client at a fake service with its own authority.
struct HttpClientTestOptions {
  // PEM of the authorities trusted instead of the built-in roots.
  std::string ca_pem;
  // Caps every request's total timeout.
  std::optional<std::chrono::milliseconds> timeout_cap;
};

class HttpClient {
 public:
  // `origin` is the service origin ("https://host[:port]"); with an https origin the client
  // refuses every URL that is not https. Fails with the reason when the client cannot be built.
  static std::expected<std::shared_ptr<HttpClient>, std::string> create(
      const std::string& origin, const HttpClientTestOptions& test = {});

  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const std::string& origin() const;
  bool https_only() const;

  // Runs one request. A reply with any status is a success; a failure to send or to receive
  // it in full is the client's error text.
  std::expected<HttpReply, std::string> send(const HttpRequest& request);

  struct Impl;

 private:
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zimo
