#pragma once
// A fake of the service on 127.0.0.1 with a random port, for core tests in-process and, as the
// executable `zimo-fake-service`, for end-to-end tests. It answers every endpoint the core
// calls with a plausible default (the wallet as a small stateful service that checks step-up
// signatures, fake_wallet.h), lets a test script any reply (status, body, size, delay,
// a connection that breaks off, the alert stream's events), records every request, and can
// serve TLS with a test authority made at start.
//
// Control API on the same port, for the process form (JSON bodies):
//   POST /_control/script    a `ScriptedReply` as JSON (see `scripted_from_json`)
//   POST /_control/push      {"data": "..."}: sent to every open alert stream
//   GET  /_control/requests  every request recorded so far
//   POST /_control/reset     forget scripts and records
//   GET  /_control/ca        the test authority's certificate (PEM; TLS only)

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"

namespace zimo::test {

// One scripted answer for the next request to (method, path).
struct ScriptedReply {
  std::string method = "POST";
  std::string path;  // without the query, e.g. "/api/desktop/scan"
  int status = 200;
  std::optional<std::string> body;  // the raw body; none: the endpoint's default body
  std::string content_type = "application/json";
  std::map<std::string, std::string> headers;  // e.g. {"Location", "..."}
  std::optional<std::size_t> size;             // pad with blanks (or cut) to exactly this size
  std::chrono::milliseconds delay{0};          // before anything is sent
  bool held = false;  // sent only after `release_held` (or when the service stops)
  std::optional<std::size_t> drop_after;  // send this many body bytes, then close
  // Alert stream: pieces sent one by one after the head, then the stream stays open this
  // long (or until the client leaves or the service stops).
  std::vector<std::string> chunks;
  std::chrono::milliseconds hold{0};
  int times = 1;  // how many requests this answer serves
};

// {"method","path","status","body" (text) | "json" (any value),"contentType","headers",
//  "size","delayMs","dropAfter","chunks","holdMs","times"}
ScriptedReply scripted_from_json(const Json& j);

struct RecordedRequest {
  std::string method;
  std::string path;  // without the query
  std::string query;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  int remote_port = 0;  // tells connections apart
  bool tls = false;

  // The first value of header `name` (lower case), or empty.
  std::string header(const std::string& name) const;
  Json json() const;
};

struct FakeServiceOptions {
  bool tls = false;
  // Names in the server certificate.
  std::vector<std::string> cert_names{"IP:127.0.0.1", "DNS:localhost"};
  // Highest TLS version the server speaks (an OpenSSL version constant); 0: the library's.
  int max_tls_version = 0;
  int port = 0;  // 0: a free port
  // Default open time of an alert stream without a script.
  std::chrono::milliseconds stream_hold{75'000};
};

class FakeService {
 public:
  explicit FakeService(FakeServiceOptions options = {});
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:{port}" or "https://127.0.0.1:{port}".
  std::string origin() const;
  // The test authority's certificate (empty without TLS).
  const std::string& ca_pem() const { return ca_pem_; }

  void script(ScriptedReply reply);
  // Lets every held reply go, those still to come included.
  void release_held();
  // Sends `data` to every alert stream open now.
  void push(const std::string& data);
  std::vector<RecordedRequest> requests();
  std::vector<RecordedRequest> requests_to(const std::string& path);
  // The ALPN protocol lists that TLS clients offered, one entry per handshake.
  std::vector<std::vector<std::string>> alpn_offers();
  void reset();
  // Blocks until `count` alert streams are open or `timeout` passes.
  bool wait_for_streams(std::size_t count, std::chrono::milliseconds timeout);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<class ServerHolder> server_;
  std::thread thread_;
  int port_ = 0;
  std::string ca_pem_;
};

}  // namespace zimo::test
