/*
 * Runs the HTTP client against a local fake service with TLS turned on and checks which servers it
 * will talk to: one whose CA it was handed, one whose certificate names don't match, one capped at
 * TLS 1.1, one trusted only through the usual environment variables, and plain-HTTP targets
 * reached from an https origin. Each test builds a FakeService from tls() options, makes a client
 * with trusting() or HttpClient::create, sends ping() and then checks the error kind and what the
 * service recorded. An empty requests() list after a refusal shows the connection was dropped
 * before any HTTP request reached the service.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "env_var.h"
#include "fake_service.h"
#include "service/api.h"
#include "service/ca_roots.h"
#include "service/http_client.h"

namespace zimo {
namespace {

using test::EnvVar;
using test::FakeService;
using test::FakeServiceOptions;

// Three fixed characters plus 43 more, 46 in all; the tests only need a token to hand to
// post_json.
const SecretString kToken("zdt" + std::string(43, 't'));

// The tests read only whether the result holds a value and, on failure, its error kind.
ApiResult ping(HttpClient& client) {
  return post_json(client, kToken, "/api/desktop/lock", Json{{"method", "pin"}});
}

// Hands the service's own CA to the client as its test trust anchor; value() throws if creation
// fails, so a broken setup stops the test instead of yielding a null client.
std::shared_ptr<HttpClient> trusting(const FakeService& svc) {
  return HttpClient::create(svc.origin(), HttpClientTestOptions{svc.ca_pem(), std::nullopt})
      .value();
}

// The default names cover both the loopback address and localhost; only
// ServerStuckAtTls11IsRefused passes a max_version.
FakeServiceOptions tls(std::vector<std::string> names = {"IP:127.0.0.1", "DNS:localhost"},
                       int max_version = 0) {
  FakeServiceOptions o;
  o.tls = true;
  o.cert_names = std::move(names);
  o.max_tls_version = max_version;
  return o;
}

// Handshakes with `port` as a client that speaks only TLS 1.1 and checks nothing: proves that
// a server really speaks TLS 1.1.
bool handshakes_as_tls11_client(int port) {
  // Security level 0 and the SECLEVEL=0 cipher string let OpenSSL offer the older ciphers TLS 1.1
  // needs; without them current OpenSSL builds refuse TLS 1.1 and this probe would fail even
  // against a real TLS 1.1 server.
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()),
                                                        SSL_CTX_free);
  SSL_CTX_set_security_level(ctx.get(), 0);
  SSL_CTX_set_cipher_list(ctx.get(), "DEFAULT:@SECLEVEL=0");
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_1_VERSION);
  SSL_CTX_set_max_proto_version(ctx.get(), TLS1_1_VERSION);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  // The socket is closed whether or not connect succeeds; success needs both a finished handshake
  // and a negotiated version of exactly 1.1.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    SSL* ssl = SSL_new(ctx.get());
    SSL_set_fd(ssl, fd);
    ok = SSL_connect(ssl) == 1 && SSL_version(ssl) == TLS1_1_VERSION;
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::close(fd);
  return ok;
}

TEST(Tls, TrustedServerOverHttp11Only) {
  FakeService svc(tls());
  auto client = trusting(svc);
  ASSERT_TRUE(ping(*client).has_value());
  ASSERT_TRUE(ping(*client).has_value());
  auto offers = svc.alpn_offers();
  ASSERT_EQ(offers.size(), 1u);  // one handshake: the second request reused the connection
  EXPECT_EQ(offers[0], std::vector<std::string>{"http/1.1"});
  EXPECT_TRUE(svc.requests().at(0).tls);
}

TEST(Tls, OnlyTheBuiltInRootsAreTrusted) {
  EXPECT_GT(builtin_root_count(), 100u);
  EXPECT_TRUE(builtin_roots().starts_with("-----BEGIN CERTIFICATE-----\n"));

  FakeService svc(tls());
  // Every place a TLS library or curl might look for a system store names the test authority;
  // the client must still refuse it.
  auto dir = std::filesystem::temp_directory_path() / ("zimo-ca-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "ca.pem";
  std::ofstream(file) << svc.ca_pem();
  EnvVar a("SSL_CERT_FILE", file.string()), b("SSL_CERT_DIR", dir.string()),
      c("CURL_CA_BUNDLE", file.string());

  // No test options here, so the client sees only its built-in roots and the environment variables
  // above.
  auto client = HttpClient::create(svc.origin()).value();
  auto r = ping(*client);
  // Removed before the assertions so a failing ASSERT cannot leave the directory behind.
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ApiError::Kind::Network);
  EXPECT_TRUE(svc.requests().empty());
}

TEST(Tls, NameMismatchIsRefused) {
  // The CA is trusted but the certificate names only a DNS name the client is not using, so the
  // hostname check alone must fail.
  FakeService svc(tls({"DNS:elsewhere.test"}));
  auto r = ping(*trusting(svc));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ApiError::Kind::Network);
  EXPECT_TRUE(svc.requests().empty());
}

TEST(Tls, ServerStuckAtTls11IsRefused) {
  FakeService svc(tls({"IP:127.0.0.1"}, TLS1_1_VERSION));
  // Confirms the server really negotiates 1.1, so the refusal below comes from the client's
  // minimum version and not from a broken server.
  ASSERT_TRUE(handshakes_as_tls11_client(svc.port()));
  auto r = ping(*trusting(svc));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ApiError::Kind::Network);
  EXPECT_TRUE(svc.requests().empty());
}

TEST(Tls, HttpsOriginRefusesPlainHttpRedirectsIncluded) {
  FakeService secure(tls());
  FakeService plain;
  auto client = trusting(secure);
  EXPECT_TRUE(client->https_only());

  HttpRequest direct;
  direct.url = plain.origin() + "/api/desktop/positions";
  EXPECT_FALSE(client->send(direct).has_value());

  // The secure service answers the lock path with a 302 to the plain origin; the client must not
  // follow it, which the empty request list of the plain service shows.
  test::ScriptedReply down;
  down.path = "/api/desktop/lock";
  down.status = 302;
  down.headers = {{"Location", plain.origin() + "/api/desktop/lock"}};
  secure.script(down);
  auto r = ping(*client);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ApiError::Kind::Network);
  EXPECT_TRUE(plain.requests().empty());

  // An http origin (tests, the loopback build) speaks plain HTTP.
  auto loose = HttpClient::create(plain.origin()).value();
  EXPECT_FALSE(loose->https_only());
  EXPECT_TRUE(ping(*loose).has_value());
}

}  // namespace
}  // namespace zimo
