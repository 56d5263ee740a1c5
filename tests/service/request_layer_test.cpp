/*
 * Tests the request layer over a local fake service. post_json and judge_reply turn a reply's
 * status and body into an ApiResult; the tests also cover size limits, transport failures, request
 * headers, kept-alive connections, redirects and the streamed-body interface. The RequestLayer
 * fixture owns a FakeService and one HttpClient for its origin. Each test scripts a reply for a
 * path with svc.script before posting, then reads back what the service recorded. Unit tests call
 * the judging and reading steps directly on hand-built HttpReply values. The Streaming fixture
 * builds a GET on the alerts path and drives client->send through on_open, on_body and cancelled
 * callbacks.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "fake_service.h"
#include "service/api.h"
#include "service/http_client.h"

namespace zimo {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::ScriptedReply;

// Sent as the Bearer credential on every post; header checks compare against its str().
const SecretString kToken("zdt" + std::string(43, 'k'));
constexpr const char* kScan = "/api/desktop/scan";

// A loopback port that nothing listens on.
int closed_port() {
  // Binds port 0 so the kernel picks a free loopback port, reads that port back, then closes the
  // socket without listening. A connect to it is then refused, unless another process takes the
  // port in between.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

struct RequestLayer : ::testing::Test {
  FakeService svc;
  // create returns an expected; value() throws if the origin is refused, which would fail the
  // fixture before any test body runs.
  std::shared_ptr<HttpClient> client = HttpClient::create(svc.origin()).value();

  ApiResult post(const Json& body = Json::object()) {
    return post_json(*client, kToken, kScan, body);
  }
  // Scripts a status and body on the scan path for the post that follows.
  void reply(int status, std::string body) {
    ScriptedReply r;
    r.path = kScan;
    r.status = status;
    r.body = std::move(body);
    svc.script(r);
  }
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

TEST_F(RequestLayer, JudgesStatusAndBody) {
  const auto ok = [](Json v) { return ApiResult(std::move(v)); };
  const auto http = [](std::string m, std::uint16_t s) {
    return ApiResult(std::unexpected(ApiError::http(std::move(m), s)));
  };
  const auto unauthorized = [](std::string m) {
    return ApiResult(std::unexpected(ApiError::unauthorized(std::move(m))));
  };
  // A 2xx status always succeeds; a body that is empty, not JSON or invalid UTF-8 gives null. Any
  // other status fails. Its message comes from a string error field of a top-level object, or else
  // request failed. Only 401 becomes unauthorized instead of a plain HTTP error.
  struct Case {
    int status;
    std::string body;
    ApiResult expected;
  } cases[] = {
      {200, R"({"a":[1,"x"]})", ok(Json{{"a", {1, "x"}}})},
      {299, "[]", ok(Json::array())},
      {200, "", ok(nullptr)},
      {200, "plain text, not JSON", ok(nullptr)},
      {200, "{\"a\":\"\xff\xfe\"}", ok(nullptr)},  // invalid UTF-8 is not JSON either
      {300, R"({"error":"moved"})", http("moved", 300)},
      {404, R"({"error":"no such token"})", http("no such token", 404)},
      {400, R"({"error":"bad chain"})", http("bad chain", 400)},
      {400, R"({"error":42})", http("request failed", 400)},
      {400, "not json", http("request failed", 400)},
      {400, R"([{"error":"inside an array"}])", http("request failed", 400)},
      {400, "", http("request failed", 400)},
      {401, R"({"error":"token revoked"})", unauthorized("token revoked")},
      {401, "", unauthorized("request failed")},
      {500, R"({"error":"boom"})", http("boom", 500)},
      {503, "", http("request failed", 503)},
  };
  for (const auto& c : cases) {
    reply(c.status, c.body);
    EXPECT_EQ(post(), c.expected) << c.status << " " << c.body;
  }
}

TEST_F(RequestLayer, CutsServiceMessagesByCharacters) {
  struct Case {
    std::string error;
    std::string expected;
  } cases[] = {
      {std::string(250, 'a'), std::string(200, 'a')},
      {std::string(200, 'b'), std::string(200, 'b')},
      // Two-, three- and four-byte characters: 200 characters, never a split one.
      {repeat("é", 250), repeat("é", 200)},
      {"x" + repeat("€🍌", 150), "x" + repeat("€🍌", 99) + "€"},
  };
  // The message is cut to 200 characters, not bytes. In the last case, x plus 99 pairs make 199
  // characters, one more euro sign makes 200, and the four-byte character after it is dropped.
  for (const auto& c : cases) {
    reply(422, Json{{"error", c.error}}.dump());
    auto r = post();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.expected);
    EXPECT_EQ(r.error().status, 422);
  }
}

TEST_F(RequestLayer, SizeLimitComesBeforeTheStatus) {
  // The byte count is checked before the status. A reply of exactly kMaxReplyBytes is judged as
  // usual, giving the value for 200 and unauthorized for 401.
  for (int status : {200, 401}) {
    ScriptedReply r;
    r.path = kScan;
    r.status = status;
    r.body = R"({"error":"big"})";
    r.size = kMaxReplyBytes;  // padded with blanks: still one JSON value
    svc.script(r);
    auto at_limit = post();
    if (status == 200) {
      ASSERT_TRUE(at_limit.has_value());
      EXPECT_EQ(*at_limit, Json({{"error", "big"}}));
    } else {
      EXPECT_EQ(at_limit, ApiResult(std::unexpected(ApiError::unauthorized("big"))));
    }
    // One byte past the limit turns both into an HTTP error under their own status, so the 401 no
    // longer reads as unauthorized.
    r.size = kMaxReplyBytes + 1;
    svc.script(r);
    EXPECT_EQ(post(), ApiResult(std::unexpected(ApiError::http(
                          "response too large", static_cast<std::uint16_t>(status)))))
        << status;
  }
  // A redirect status without a place to go is judged like any reply, size first.
  ScriptedReply nowhere;
  nowhere.path = kScan;
  nowhere.status = 302;
  nowhere.body = "{}";
  nowhere.size = kMaxReplyBytes + 1;
  svc.script(nowhere);
  EXPECT_EQ(post(), ApiResult(std::unexpected(ApiError::http("response too large", 302))));
  // A reply far larger than the limit is cut off while it arrives, not held whole.
  ScriptedReply huge;
  huge.path = kScan;
  huge.body = "[]";
  huge.size = 64 * 1024 * 1024;
  svc.script(huge);
  EXPECT_EQ(post().error().message, "response too large");
}

TEST_F(RequestLayer, TransportFailuresAreNetworkErrors) {
  // Connection refused.
  auto nowhere = HttpClient::create("http://127.0.0.1:" + std::to_string(closed_port())).value();
  auto refused = post_json(*nowhere, kToken, kScan, Json::object());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ApiError::Kind::Network);
  EXPECT_FALSE(refused.error().message.empty());

  // A reply that stalls past the request's (here shortened) total timeout.
  auto impatient = HttpClient::create(svc.origin(), HttpClientTestOptions{"", 300ms}).value();
  ScriptedReply stall;
  stall.path = kScan;
  stall.delay = 5s;
  svc.script(stall);
  auto start = std::chrono::steady_clock::now();
  auto timed_out = post_json(*impatient, kToken, kScan, Json::object());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_EQ(timed_out.error().kind, ApiError::Kind::Network);
  EXPECT_NE(timed_out.error().message.find("timed out"), std::string::npos);

  // A body that breaks off short of its announced length, and a connection dropped before
  // any body byte.
  for (std::size_t sent : {40u, 0u}) {
    ScriptedReply broken;
    broken.path = kScan;
    broken.body = R"({"positions":[)" + std::string(100, ' ') + "]}";
    broken.drop_after = sent;
    svc.script(broken);
    auto r = post();
    ASSERT_FALSE(r.has_value()) << sent;
    EXPECT_EQ(r.error().kind, ApiError::Kind::Network);
    // Network messages keep at most 80 characters, as the unit test below checks.
    EXPECT_LE(r.error().message.size(), 80u);
  }
}

TEST(RequestLayerUnit, NetworkTextKeepsEightyCharacters) {
  std::string text(150, 'n');
  // The cap counts characters: a hundred two-byte ü's keep eighty characters, 160 bytes.
  EXPECT_EQ(ApiError::network(text).message, std::string(80, 'n'));
  EXPECT_EQ(ApiError::network(repeat("ü", 100)).message, repeat("ü", 80));
  EXPECT_EQ(ApiError::network("short").message, "short");
}

TEST(RequestLayerUnit, StatusOutsideTheSuccessRangeIsJudged) {
  // 199 cannot travel as a final HTTP/1.1 reply, so it is checked on the judging step alone.
  for (std::uint16_t s : {199, 300}) {
    HttpReply reply{s, R"({"error":"no"})", false, false, std::nullopt};
    EXPECT_EQ(judge_reply(reply), ApiResult(std::unexpected(ApiError::http("no", s))));
  }
  // status_error takes an already parsed body; a 401 becomes unauthorized with the error text kept
  // as it is.
  EXPECT_EQ(status_error(401, Json{{"error", "E_STEPUP"}}), ApiError::unauthorized("E_STEPUP"));
}

TEST(RequestLayerUnit, NestingTooDeepToHandOnReadsAsNull) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto value = [](std::string body) {
    return read_json_body(HttpReply{200, std::move(body), false, false, std::nullopt})->second;
  };
  // 512 levels pass through and come back unchanged; 513 levels, or 200000, make the whole body
  // read as null.
  EXPECT_EQ(to_compact(value(nested(512))), nested(512));
  EXPECT_TRUE(value(nested(513)).is_null());
  EXPECT_TRUE(value(nested(200'000)).is_null());
  // Brackets inside strings are text, not nesting.
  std::string text = "[\"" + std::string(1000, '[') + "\\\"{\"]";
  EXPECT_EQ(value(text), Json::array({std::string(1000, '[') + "\"{"}));
}

TEST_F(RequestLayer, SendsTheRequestAsTheServiceExpects) {
  Json body{{"token", "0xabc"}, {"chain", "base"}, {"nested", {{"b", 1}, {"a", {true, nullptr}}}}};
  ASSERT_TRUE(post(body).has_value());
  auto recorded = svc.requests_to(kScan);
  ASSERT_EQ(recorded.size(), 1u);
  const auto& r = recorded[0];
  EXPECT_EQ(r.method, "POST");
  // The body goes out compact, with object keys in sorted order, whatever order it was built in.
  EXPECT_EQ(r.body, R"({"chain":"base","nested":{"a":[true,null],"b":1},"token":"0xabc"})");
  EXPECT_EQ(r.header("authorization"), "Bearer " + kToken.str());
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("user-agent"), "ZimoDesktop/0.3.1");
  EXPECT_EQ(r.header("accept"), "*/*");
  // No Expect header, so the body is not held back waiting for a 100-continue reply.
  EXPECT_EQ(r.header("expect"), "");

  // Device linking: no authorization, and the status comes back unjudged.
  ScriptedReply gone;
  gone.path = "/api/desktop/device/token";
  gone.status = 404;
  gone.body = R"({"status":"pending"})";
  svc.script(gone);
  // Here the status comes back beside the parsed body instead of being judged, so a 404 carrying
  // pending stays a value for the caller to read.
  auto link =
      post_json_unauthenticated(*client, "/api/desktop/device/token", Json{{"deviceCode", "dc-1"}});
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->first, 404);
  EXPECT_EQ(link->second, Json({{"status", "pending"}}));
  auto linked = svc.requests_to("/api/desktop/device/token");
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].header("authorization"), "");
  EXPECT_EQ(linked[0].body, R"({"deviceCode":"dc-1"})");
}

TEST_F(RequestLayer, KeepsOneConnectionAliveAcrossRequests) {
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(post().has_value());
  reply(404, R"({"error":"x"})");  // an error reply does not cost the connection either
  ASSERT_FALSE(post().has_value());
  ASSERT_TRUE(post().has_value());
  auto recorded = svc.requests();
  ASSERT_EQ(recorded.size(), 7u);
  // Every request, including the one after the 404, came from one client port, so a single socket
  // carried all seven.
  for (const auto& r : recorded)
    EXPECT_EQ(r.remote_port, recorded[0].remote_port);
}

TEST_F(RequestLayer, FollowsRedirectsWithinTheOrigin) {
  ScriptedReply moved;
  moved.path = kScan;
  moved.status = 307;
  moved.headers = {{"Location", "/api/desktop/where"}};
  svc.script(moved);
  auto r = post(Json{{"token", "0x1"}});
  ASSERT_TRUE(r.has_value());
  auto where = svc.requests_to("/api/desktop/where");
  ASSERT_EQ(where.size(), 1u);
  EXPECT_EQ(where[0].method, "POST");  // 307 keeps the method and the body
  EXPECT_EQ(where[0].body, R"({"token":"0x1"})");
  EXPECT_EQ(where[0].header("authorization"), "Bearer " + kToken.str());

  // 303 turns the POST into a GET without a body.
  moved.status = 303;
  moved.headers = {{"Location", svc.origin() + "/api/desktop/positions"}};
  svc.script(moved);
  ASSERT_TRUE(post(Json{{"token", "0x2"}}).has_value());
  auto positions = svc.requests_to("/api/desktop/positions");
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0].method, "GET");
  EXPECT_EQ(positions[0].body, "");
  EXPECT_EQ(positions[0].header("content-type"), "");

  // At most 10 redirects.
  ScriptedReply loop;
  loop.path = kScan;
  loop.status = 308;
  loop.headers = {{"Location", kScan}};
  loop.times = 20;
  svc.script(loop);
  auto looped = post();
  ASSERT_FALSE(looped.has_value());
  EXPECT_EQ(looped.error().kind, ApiError::Kind::Network);
  // Two scan-path requests are already recorded from the 307 and 303 posts. The loop adds the
  // first request and ten followed redirects, eleven in all, before the eleventh redirect is
  // refused as a network error.
  EXPECT_EQ(svc.requests_to(kScan).size(), 2u + 11u);
}

TEST_F(RequestLayer, CredentialsNeverFollowARedirectToAnotherHost) {
  FakeService elsewhere;
  // Its own client, gone before `elsewhere`, so no kept-alive connection outlives the server.
  auto client = HttpClient::create(svc.origin()).value();
  ScriptedReply away;
  away.path = "/api/desktop/wallet/withdraw";
  away.status = 307;
  away.headers = {{"Location", elsewhere.origin() + "/collect"}};
  svc.script(away);
  ServiceRequest req;
  req.path = "/api/desktop/wallet/withdraw";
  req.token = kToken;
  req.headers.push_back(HttpHeader{"x-zimo-stepup", SecretString(std::string(48, 's')), true});
  req.body = Json{{"amount", "1"}};
  (void)call_service(*client, req);

  // At home the step-up header arrived whole; the other host got the redirected path with neither
  // authorization nor step-up header, though the user agent still went along.
  auto sent_home = svc.requests_to("/api/desktop/wallet/withdraw");
  ASSERT_EQ(sent_home.size(), 1u);
  EXPECT_EQ(sent_home[0].header("x-zimo-stepup"), std::string(48, 's'));
  auto sent_away = elsewhere.requests();
  ASSERT_EQ(sent_away.size(), 1u);
  EXPECT_EQ(sent_away[0].path, "/collect");
  EXPECT_EQ(sent_away[0].header("authorization"), "");
  EXPECT_EQ(sent_away[0].header("x-zimo-stepup"), "");
  EXPECT_EQ(sent_away[0].header("user-agent"), "ZimoDesktop/0.3.1");
}

// The streamed-body interface the alert stream reads through.
struct Streaming : RequestLayer {
  // service_http_request turns the ServiceRequest into the lower-level HttpRequest that send
  // takes, so each test can attach its own callbacks before sending.
  HttpRequest stream_request() {
    ServiceRequest req;
    req.method = "GET";
    req.path = "/api/desktop/alerts?since=0&calls=0&idle=1";
    req.token = kToken;
    req.headers.push_back(HttpHeader{"accept", SecretString("text/event-stream"), false});
    req.timeout = 75s;
    return service_http_request(*client, req);
  }
};

TEST_F(Streaming, DeliversPiecesAsTheyArrive) {
  ScriptedReply events;
  events.method = "GET";
  events.path = "/api/desktop/alerts";
  events.content_type = "text/event-stream";
  // The first event is split mid-JSON across two chunks; on_body must see the pieces joined
  // exactly, with the keep-alive comment passed through.
  events.chunks = {"event: alert\ndata: {\"id\":", "1}\n\n", ": keep-alive\n\n"};
  events.hold = 300ms;
  svc.script(events);
  HttpRequest req = stream_request();
  std::string received;
  std::atomic<int> opened{0};
  req.on_open = [&](std::uint16_t status) {
    opened = status;
    return true;
  };
  req.on_body = [&](std::string_view piece) {
    received += piece;
    return true;
  };
  auto reply = client->send(req);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(opened, 200);
  EXPECT_EQ(received, "event: alert\ndata: {\"id\":1}\n\n: keep-alive\n\n");
  EXPECT_FALSE(reply->broken);
  auto recorded = svc.requests_to("/api/desktop/alerts");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].header("accept"), "text/event-stream");
  EXPECT_EQ(recorded[0].query, "since=0&calls=0&idle=1");
}

TEST_F(Streaming, OpensBeforeTheFirstEventAndStopsWhenAsked) {
  std::atomic<bool> stop{false};
  HttpRequest req = stream_request();
  std::promise<void> opened;
  req.on_open = [&](std::uint16_t) {
    opened.set_value();
    return true;
  };
  std::string received;
  std::promise<void> first_piece;
  req.on_body = [&](std::string_view piece) {
    if (received.empty())
      first_piece.set_value();
    received += piece;
    return true;
  };
  req.cancelled = [&] { return stop.load(); };
  // send blocks until the stream ends, so it runs on another thread while this one waits on the
  // promises, pushes an event and finally sets stop.
  auto done = std::async(std::launch::async, [&] { return client->send(req); });
  // Told it is open while the stream is still silent.
  ASSERT_EQ(opened.get_future().wait_for(5s), std::future_status::ready);
  svc.push("event: alert\ndata: {}\n\n");
  ASSERT_EQ(first_piece.get_future().wait_for(5s), std::future_status::ready);
  // Other requests go through while the stream holds its own connection.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(post().has_value());
  // cancelled now returns true, so send returns with stopped set, having received only the one
  // pushed event.
  stop = true;
  ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
  auto reply = done.get();
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->stopped);
  EXPECT_EQ(received, "event: alert\ndata: {}\n\n");
}

TEST_F(Streaming, ARefusedStreamIsReadLikeAnyReply) {
  ScriptedReply refused;
  refused.method = "GET";
  refused.path = "/api/desktop/alerts";
  refused.status = 401;
  refused.body = R"({"error":"revoked"})";
  svc.script(refused);
  HttpRequest req = stream_request();
  bool streamed = false;
  // The assignment yields true, so the handler would keep reading if called; the 401 body is never
  // streamed but comes back in the reply for judge_reply.
  req.on_body = [&](std::string_view) { return streamed = true; };
  auto reply = client->send(req);
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(streamed);
  EXPECT_EQ(judge_reply(*reply), ApiResult(std::unexpected(ApiError::unauthorized("revoked"))));
}

TEST_F(Streaming, AStreamThatBreaksOffEndsWithTheClientsText) {
  ScriptedReply events;
  events.method = "GET";
  events.path = "/api/desktop/alerts";
  events.content_type = "text/event-stream";
  events.body = "data: half a blo";
  // The reply announces 200 bytes but the connection drops after 16, exactly the body text. The
  // handler gets all of it, and the reply still returns, marked broken.
  events.size = 200;
  events.drop_after = 16;
  svc.script(events);
  HttpRequest req = stream_request();
  std::string received;
  req.on_body = [&](std::string_view piece) {
    received += piece;
    return true;
  };
  auto reply = client->send(req);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(received, "data: half a blo");
  EXPECT_TRUE(reply->broken.has_value());
}

// Once the head of a 2xx stream is in, the reply is the caller's however the body ends: a
// stream that stays silent until its timeout, or that breaks before its first byte, ran its
// course and is no failure to send.
TEST_F(Streaming, AStreamThatEndsBeforeItsFirstByteIsStillAReply) {
  ScriptedReply quiet;
  quiet.method = "GET";
  quiet.path = "/api/desktop/alerts";
  quiet.content_type = "text/event-stream";
  quiet.hold = 30s;
  ScriptedReply cut = quiet;
  cut.body = "";
  cut.size = 200;
  cut.drop_after = 0;
  for (const ScriptedReply& script : {quiet, cut}) {
    svc.script(script);
    HttpRequest req = stream_request();
    // 800 ms, well under the 30 s hold, so the quiet stream ends by timeout and the cut one ends
    // by its dropped connection.
    req.timeout = 800ms;
    bool opened = false, streamed = false;
    req.on_open = [&](std::uint16_t) { return opened = true; };
    req.on_body = [&](std::string_view) { return streamed = true; };
    auto reply = client->send(req);
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(streamed);
    EXPECT_TRUE(reply->broken.has_value());
  }
}

}  // namespace
}  // namespace zimo
