#include "fake_service.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "fake_wallet.h"
#include "test_pki.h"

namespace zimo::test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kJson = "application/json";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

Json parse_or_null(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  return j.is_discarded() ? Json(nullptr) : j;
}

std::string pad_to(std::string s, std::size_t n, char with) {
  s.resize(n, with);
  return s;
}

}  // namespace

class ServerHolder {
 public:
  std::unique_ptr<httplib::Server> server;
};

struct FakeService::State {
  std::mutex mutex;
  std::condition_variable cv;  // wakes delays and streams on stop and on push
  bool stopping = false;
  // Set by release_held and cleared only by reset. While it is set, every held reply goes ahead,
  // not just the next one.
  bool released = false;
  std::deque<ScriptedReply> scripts;
  std::vector<RecordedRequest> records;
  // One entry per TLS handshake, holding the protocols the client offered, in order.
  std::vector<std::vector<std::string>> alpn;
  struct Stream {
    std::deque<std::string> queue;
  };
  // The streams now open. push fills each queue, and the stream's content provider drains it.
  std::vector<std::shared_ptr<Stream>> streams;
  std::string origin;
  std::string ca_pem;
  // How long a default alerts stream stays open before it ends cleanly.
  milliseconds stream_hold{75'000};
  bool tls = false;
  // Numbers the default replies; the device codes are derived from it. reset does not clear it.
  int counter = 0;
  FakeWallet wallet;

  // Matches exact method and path, earliest script first. A script with times 3 answers three
  // matching requests and is then removed; times 0 or below still answers once. A copy is
  // returned, so the reply runs without the lock.
  std::optional<ScriptedReply> take_script(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex);
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
      if (it->method == method && it->path == path) {
        ScriptedReply r = *it;
        if (--it->times <= 0)
          scripts.erase(it);
        return r;
      }
    }
    return std::nullopt;
  }

  // Waits `d`, cut short when the service stops.
  void pause(milliseconds d) {
    std::unique_lock<std::mutex> hold(mutex);
    // The predicate is checked again on every wake, so the notifies sent on push do not end the
    // wait early; only stopping does.
    cv.wait_for(hold, d, [this] { return stopping; });
  }

  void wait_release() {
    std::unique_lock<std::mutex> hold(mutex);
    cv.wait(hold, [this] { return stopping || released; });
  }
};

// handle lowercases header names when it records them, so the lookup lowercases too. An absent
// header gives an empty string.
std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

Json RecordedRequest::json() const {
  Json h = Json::object();
  for (const auto& [k, v] : headers)
    h[k] = v;
  return Json{{"method", method}, {"path", path}, {"query", query},
              {"headers", h},     {"body", body}, {"remotePort", remote_port},
              {"tls", tls}};
}

ScriptedReply scripted_from_json(const Json& j) {
  ScriptedReply r;
  r.method = j.value("method", "POST");
  // Only "path" is required. at throws without it, and control turns that into a 400. If both
  // "body" and "json" are given, "json" wins. Method defaults to POST, content type to JSON, times
  // to 1.
  r.path = j.at("path").get<std::string>();
  r.status = j.value("status", 200);
  if (j.contains("body"))
    r.body = j.at("body").get<std::string>();
  if (j.contains("json"))
    r.body = to_compact(j.at("json"));
  r.content_type = j.value("contentType", kJson);
  if (j.contains("headers")) {
    for (const auto& [k, v] : j.at("headers").items())
      r.headers[k] = v.get<std::string>();
  }
  if (j.contains("size"))
    r.size = j.at("size").get<std::size_t>();
  r.delay = milliseconds(j.value("delayMs", 0));
  if (j.contains("dropAfter"))
    r.drop_after = j.at("dropAfter").get<std::size_t>();
  if (j.contains("chunks"))
    r.chunks = j.at("chunks").get<std::vector<std::string>>();
  r.hold = milliseconds(j.value("holdMs", 0));
  r.times = j.value("times", 1);
  return r;
}

namespace {

using State = FakeService::State;

bool authorized_endpoint(const std::string& path) {
  // Paths under /api/desktop/device/ are exempt; every other /api/desktop/ path needs a Bearer
  // header.
  return path.starts_with("/api/desktop/") && !path.starts_with("/api/desktop/device/");
}

// What the service answers when no script says otherwise.
ScriptedReply default_reply(State& st, const httplib::Request& req, const Json& body) {
  ScriptedReply r;
  r.method = req.method;
  r.path = req.path;
  const std::string& p = req.path;
  int n = 0;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    // The counter rises on every default reply, 401 and 404 included. If this is the third, the
    // codes are "dc-3" and "ZIMO-1003".
    n = ++st.counter;
  }
  auto reply = [&](int status, const Json& j) {
    r.status = status;
    r.body = to_compact(j);
    return r;
  };
  // Gives null when the body is not an object or lacks the key, so echoed fields become null
  // instead of throwing.
  auto field = [&](const char* key) { return body.is_object() ? body.value(key, Json()) : Json(); };

  // This is checked before any routing, so a tokenless request to an authorized path, known or
  // not, gets 401 rather than 404.
  if (authorized_endpoint(p) && !req.get_header_value("Authorization").starts_with("Bearer "))
    return reply(401, {{"error", "missing token"}});

  if (req.method == "POST" && p == "/api/desktop/device/start")
    return reply(200, {{"deviceCode", "dc-" + std::to_string(n)},
                       {"userCode", "ZIMO-" + std::to_string(1000 + n)},
                       {"verifyUrl", st.origin + "/account/link"},
                       {"bot", "quillmarbot"},
                       {"interval", 2},
                       {"expiresIn", 600}});
  if (req.method == "POST" && p == "/api/desktop/device/token")
    return reply(200, {{"status", "pending"}});
  if (req.method == "POST" && (p == "/api/desktop/logout" || p == "/api/desktop/lock"))
    return reply(200, {{"ok", true}});
  if (req.method == "GET" && p == "/api/desktop/alerts") {
    r.status = 200;
    r.content_type = "text/event-stream";
    // No body is set, so respond streams this reply and holds it open for stream_hold.
    r.hold = st.stream_hold;
    return r;
  }
  if (req.method == "GET" && p == "/api/desktop/positions")
    return reply(200, Json::parse(R"({"linked":true,"open":[
      {"symbol":"PEPE","chain":"solana","pnlPct":12.5,"valueSol":1.23456,
       "mint":"7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV"},
      {"symbol":"ZIMO","chain":"base","pnlPct":-3.25,"valueSol":0.5,"unit":"ETH","hold":"all",
       "mint":"0x52908400098527886E0F7030069857D2E4169EE7"},
      {"symbol":"NOMINT","pnlPct":null,"valueSol":null}]})"));
  if (req.method == "POST" && p == "/api/desktop/positions/hold")
    return reply(200, {{"ok", true}, {"mode", field("mode")}, {"token", field("token")}});
  if (req.method == "POST" && p == "/api/desktop/scan")
    return reply(200, {{"card",
                        {{"symbol", "FAKE"},
                         {"verdict", "green"},
                         {"headline", "Liquidity locked, contract renounced"},
                         {"mcUsd", 1'250'000},
                         {"liqUsd", 84'000}}}});
  if (req.method == "POST" && p == "/api/desktop/where")
    return reply(200, {{"kind", "one"},
                       {"options",
                        Json::array({{{"chain", "base"}, {"liqUsd", 84'000}, {"checked", true}}})},
                       {"searched", Json::array({"base", "ethereum"})}});
  if (req.method == "POST" && p == "/api/desktop/chat")
    return reply(200, {{"text", "gm"}, {"proposals", Json::array()}});
  // sizeof counts the terminating NUL, so the substr drops exactly the prefix: ".../proposals/p1"
  // echoes the id "p1".
  if (req.method == "POST" && p.starts_with("/api/desktop/proposals/"))
    return reply(200, {{"ok", true},
                       {"id", p.substr(sizeof("/api/desktop/proposals/") - 1)},
                       {"action", field("action")}});
  if (req.method == "POST" && p.starts_with("/api/desktop/wallet/")) {
    const auto now = std::chrono::duration_cast<milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The wallet gets the wall-clock time in milliseconds. When it returns no answer, the request
    // falls through to 404.
    if (auto answer = st.wallet.answer(p, body, req.get_header_value("x-zimo-stepup"),
                                       static_cast<std::uint64_t>(now)))
      return reply(answer->status, answer->body);
  }
  return reply(404, {{"error", "not found"}});
}

void serve_stream(const std::shared_ptr<State>& st, httplib::Response& res,
                  const ScriptedReply& reply) {
  auto stream = std::make_shared<State::Stream>();
  stream->queue.assign(reply.chunks.begin(), reply.chunks.end());
  {
    std::lock_guard<std::mutex> hold(st->mutex);
    // The stream is registered, and the waiters notified, before the response starts, so
    // wait_for_streams and push see it at once.
    st->streams.push_back(stream);
  }
  st->cv.notify_all();
  const auto deadline = Clock::now() + reply.hold;
  res.set_chunked_content_provider(
      reply.content_type,
      [st, stream, deadline](std::size_t, httplib::DataSink& sink) {
        std::unique_lock<std::mutex> hold(st->mutex);
        // Each call waits at most 50 ms, so the provider returns often enough for sink.is_writable
        // to notice a client that left. The deadline caps the whole stream at the hold time.
        st->cv.wait_until(hold, std::min(deadline, Clock::now() + milliseconds(50)),
                          [&] { return st->stopping || !stream->queue.empty(); });
        while (!stream->queue.empty()) {
          std::string piece = std::move(stream->queue.front());
          stream->queue.pop_front();
          // The lock is dropped while writing, so a slow client does not block push or other
          // streams.
          hold.unlock();
          if (!sink.write(piece.data(), piece.size()))
            return false;
          hold.lock();
        }
        // Once the queue is drained, a stop or a passed deadline ends the chunked response
        // cleanly.
        if (st->stopping || Clock::now() >= deadline) {
          hold.unlock();
          sink.done();
          return true;
        }
        return sink.is_writable();
      },
      [st, stream](bool) {
        std::lock_guard<std::mutex> hold(st->mutex);
        // Removing the stream when the response is released keeps later pushes out of it and
        // lowers the count that wait_for_streams and /_control/push see.
        std::erase(st->streams, stream);
      });
}

void respond(const std::shared_ptr<State>& st, const httplib::Request& req, httplib::Response& res,
             const ScriptedReply& reply) {
  // The hold comes first and the delay after it; both end early when the service stops.
  if (reply.held)
    st->wait_release();
  if (reply.delay.count() > 0)
    st->pause(reply.delay);
  res.status = reply.status;
  for (const auto& [k, v] : reply.headers)
    res.set_header(k, v);
  // Only a 2xx reply to the alerts path with no body is streamed. A scripted alerts reply with a
  // body or an error status is sent plainly.
  if (req.path == "/api/desktop/alerts" && reply.status >= 200 && reply.status <= 299 &&
      !reply.body) {
    serve_stream(st, res, reply);
    return;
  }
  std::string body = reply.body.value_or("");
  if (reply.size)
    body = pad_to(std::move(body), *reply.size, ' ');
  if (reply.drop_after) {
    auto shared = std::make_shared<std::string>(std::move(body));
    std::size_t keep = std::min(*reply.drop_after, shared->size());
    // Announces the full length but sends only the first keep bytes. For size 1000 and dropAfter
    // 10, the header says 1000, 10 bytes go out, and the connection closes.
    res.set_content_provider(
        shared->size(), reply.content_type,
        [shared, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset < keep)
            sink.write(shared->data() + offset, keep - offset);
          return false;  // the connection closes here, short of the announced length
        });
    return;
  }
  res.set_content(body, reply.content_type);
}

void control(const std::shared_ptr<State>& st, const httplib::Request& req,
             httplib::Response& res) {
  auto ok = [&](const Json& j) { res.set_content(to_compact(j), kJson); };
  // Bad JSON and missing fields throw; the catch turns them into a 400 carrying the message.
  try {
    if (req.method == "POST" && req.path == "/_control/script") {
      ScriptedReply r = scripted_from_json(Json::parse(req.body));
      std::lock_guard<std::mutex> hold(st->mutex);
      st->scripts.push_back(std::move(r));
      return ok({{"ok", true}});
    }
    if (req.method == "POST" && req.path == "/_control/push") {
      // Does what FakeService::push does, and also returns how many streams got the data, so a
      // test can tell when a push reached nobody.
      std::string data = Json::parse(req.body).at("data").get<std::string>();
      std::size_t open = 0;
      {
        std::lock_guard<std::mutex> hold(st->mutex);
        for (auto& s : st->streams)
          s->queue.push_back(data);
        open = st->streams.size();
      }
      st->cv.notify_all();
      return ok({{"streams", open}});
    }
    if (req.method == "GET" && req.path == "/_control/requests") {
      Json all = Json::array();
      std::lock_guard<std::mutex> hold(st->mutex);
      for (const auto& r : st->records)
        all.push_back(r.json());
      return ok(all);
    }
    if (req.method == "POST" && req.path == "/_control/reset") {
      // Unlike FakeService::reset, this leaves released and the ALPN record as they are.
      st->wallet.reset();
      std::lock_guard<std::mutex> hold(st->mutex);
      st->scripts.clear();
      st->records.clear();
      return ok({{"ok", true}});
    }
    if (req.method == "GET" && req.path == "/_control/ca") {
      res.set_content(st->ca_pem, "application/x-pem-file");
      return;
    }
    res.status = 404;
    ok({{"error", "unknown control"}});
  } catch (const std::exception& e) {
    res.status = 400;
    ok({{"error", e.what()}});
  }
}

void handle(const std::shared_ptr<State>& st, const httplib::Request& req, httplib::Response& res) {
  if (req.path.starts_with("/_control/"))
    return control(st, req, res);
  RecordedRequest rec;
  rec.method = req.method;
  rec.path = req.path;
  auto q = req.target.find('?');
  // req.target carries the query; req.path does not.
  if (q != std::string::npos)
    rec.query = req.target.substr(q + 1);
  for (const auto& [k, v] : req.headers)
    rec.headers.emplace(lower(k), v);
  rec.body = req.body;
  rec.remote_port = req.remote_port;
  rec.tls = st->tls;
  {
    std::lock_guard<std::mutex> hold(st->mutex);
    // The request is recorded before its reply is chosen, so held and delayed requests already
    // show up in the record.
    st->records.push_back(rec);
  }
  auto scripted = st->take_script(req.method, req.path);
  respond(st, req, res, scripted ? *scripted : default_reply(*st, req, parse_or_null(req.body)));
}

// Records the client's offered ALPN protocols and picks "http/1.1" when offered.
int select_alpn(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                unsigned int inlen, void* arg) {
  auto* st = static_cast<State*>(arg);
  std::vector<std::string> offered;
  for (unsigned int i = 0; i < inlen;) {
    // Each name is preceded by one length byte, so the bytes 2 'h' '2' 8 "http/1.1" give {"h2",
    // "http/1.1"}. min keeps a length that runs past the end within the buffer.
    unsigned int n = in[i];
    offered.emplace_back(reinterpret_cast<const char*>(in + i + 1), std::min(n, inlen - i - 1));
    i += n + 1;
  }
  {
    std::lock_guard<std::mutex> hold(st->mutex);
    st->alpn.push_back(offered);
  }
  for (unsigned int i = 0; i < inlen;) {
    unsigned int n = in[i];
    if (std::string_view(reinterpret_cast<const char*>(in + i + 1), n) == "http/1.1") {
      *out = in + i + 1;
      *outlen = static_cast<unsigned char>(n);
      return SSL_TLSEXT_ERR_OK;
    }
    i += n + 1;
  }
  // NOACK lets the handshake go on without ALPN instead of failing.
  return SSL_TLSEXT_ERR_NOACK;
}

}  // namespace

FakeService::FakeService(FakeServiceOptions options) : state_(std::make_shared<State>()) {
  state_->stream_hold = options.stream_hold;
  state_->tls = options.tls;
  server_ = std::make_unique<ServerHolder>();
  if (options.tls) {
    TestAuthority authority;
    auto leaf = std::make_shared<CertAndKey>(authority.issue(options.cert_names));
    ca_pem_ = authority.cert_pem();
    State* raw = state_.get();
    int max_version = options.max_tls_version;
    // The shared_ptr keeps the certificate and key alive for the callback. The raw State pointer
    // handed to the ALPN callback stays valid because the destructor stops the server while state_
    // still exists.
    server_->server = std::make_unique<httplib::SSLServer>([leaf, raw, max_version](SSL_CTX& ctx) {
      if (SSL_CTX_use_certificate(&ctx, leaf->cert.get()) != 1 ||
          SSL_CTX_use_PrivateKey(&ctx, leaf->key.get()) != 1)
        return false;
      // A zero max_version leaves the library's defaults in place.
      if (max_version) {
        // An old server: also let the library's security level allow what it once spoke.
        SSL_CTX_set_security_level(&ctx, 0);
        SSL_CTX_set_cipher_list(&ctx, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(&ctx, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(&ctx, max_version);
      }
      SSL_CTX_set_alpn_select_cb(&ctx, &select_alpn, raw);
      return true;
    });
  } else {
    server_->server = std::make_unique<httplib::Server>();
  }
  // Stays empty for plain HTTP.
  state_->ca_pem = ca_pem_;
  httplib::Server& svr = *server_->server;
  if (!svr.is_valid())
    throw std::runtime_error("fake service: server setup failed");
  auto st = state_;
  // Each handler holds its own shared_ptr, so State lives as long as any handler runs.
  auto h = [st](const httplib::Request& req, httplib::Response& res) { handle(st, req, res); };
  svr.Get(".*", h);
  svr.Post(".*", h);
  svr.set_keep_alive_max_count(100'000);
  svr.set_keep_alive_timeout(5);
  svr.set_read_timeout(30);
  svr.set_write_timeout(30);
  svr.set_tcp_nodelay(true);
  if (options.port)
    port_ = svr.bind_to_port("127.0.0.1", options.port) ? options.port : -1;
  else
    port_ = svr.bind_to_any_port("127.0.0.1");
  if (port_ <= 0)
    throw std::runtime_error("fake service: cannot bind to 127.0.0.1");
  state_->origin = origin();
  // listen_after_bind blocks until stop. The spin below returns only once the server runs, so
  // tests never connect too early.
  thread_ = std::thread([&svr] { svr.listen_after_bind(); });
  while (!svr.is_running())
    std::this_thread::sleep_for(milliseconds(1));
}

FakeService::~FakeService() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    // stopping is set and notified before stop, so held replies, delays and streams return and the
    // server threads can finish.
    state_->stopping = true;
  }
  state_->cv.notify_all();
  server_->server->stop();
  if (thread_.joinable())
    thread_.join();
}

std::string FakeService::origin() const {
  return (state_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void FakeService::script(ScriptedReply reply) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->scripts.push_back(std::move(reply));
}

void FakeService::release_held() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->released = true;
  }
  state_->cv.notify_all();
}

void FakeService::push(const std::string& data) {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    for (auto& s : state_->streams)
      s->queue.push_back(data);
  }
  state_->cv.notify_all();
}

std::vector<RecordedRequest> FakeService::requests() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->records;
}

std::vector<RecordedRequest> FakeService::requests_to(const std::string& path) {
  std::vector<RecordedRequest> out;
  // The path match is exact; the query plays no part.
  for (auto& r : requests()) {
    if (r.path == path)
      out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::vector<std::string>> FakeService::alpn_offers() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->alpn;
}

void FakeService::reset() {
  state_->wallet.reset();
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->scripts.clear();
  state_->records.clear();
  // Unlike /_control/reset, this also clears released and the ALPN record. The counter and open
  // streams stay.
  state_->released = false;
  state_->alpn.clear();
}

bool FakeService::wait_for_streams(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(state_->mutex);
  // serve_stream's notify wakes this wait. It counts the streams open now, since closed ones are
  // removed, and returns false if fewer than count are open at the timeout.
  return state_->cv.wait_for(hold, timeout, [&] { return state_->streams.size() >= count; });
}

}  // namespace zimo::test
