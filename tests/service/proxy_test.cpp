/*
 * Checks that read_proxy_env picks proxy settings from an environment lookup, and that a real
 * HTTPS request follows them. The table test feeds a map through a lookup lambda, so the process
 * environment is not touched. The fixture tests set variables through EnvVar, then send one
 * request to a TLS fake service, either through a local tunnelling proxy or directly.
 */
#include <gtest/gtest.h>

#include <map>

#include "connect_proxy.h"
#include "env_var.h"
#include "fake_service.h"
#include "service/api.h"
#include "service/proxy_env.h"

namespace zimo {
namespace {

using test::ConnectProxy;
using test::EnvVar;
using test::FakeService;

TEST(ProxyEnv, ReadsOnlyTheProxyVariablesLowerCaseFirst) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string for_https;
    std::string for_http;
    std::string no;
  } cases[] = {
      {{}, "", "", ""},
      {{{"HTTPS_PROXY", "http://p:1"}}, "http://p:1", "", ""},
      {{{"https_proxy", "http://low:1"}, {"HTTPS_PROXY", "http://up:1"}}, "http://low:1", "", ""},
      // Upper case HTTP_PROXY counts too.
      {{{"HTTP_PROXY", "http://h:2"}}, "", "http://h:2", ""},
      {{{"ALL_PROXY", "socks5://a:3"}, {"HTTPS_PROXY", "http://s:4"}},
       "http://s:4",
       "socks5://a:3",
       ""},
      {{{"all_proxy", "http://a:3"}, {"no_proxy", "127.0.0.1,.local"}},
       "http://a:3",
       "http://a:3",
       "127.0.0.1,.local"},
      {{{"NO_PROXY", "*"}, {"no_proxy", ""}}, "", "", "*"},  // empty counts as unset
      {{{"https_proxy", ""}, {"HTTPS_PROXY", "http://up:1"}}, "http://up:1", "", ""},
      // Nothing else is read.
      {{{"FTP_PROXY", "http://f:5"}, {"SOCKS_PROXY", "x"}, {"proxy", "y"}}, "", "", ""},
  };
  for (const auto& c : cases) {
    // The lookup returns null for a missing name, and the reader treats an empty value like a
    // missing one. A blank lower-case variable therefore falls through to its upper-case twin.
    ProxyEnv env = read_proxy_env([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // Each scheme takes its own variable first and falls back to the all-proxy one, so ALL_PROXY
    // serves http when only HTTPS_PROXY is set.
    EXPECT_EQ(proxy_for(env, "https"), c.for_https);
    EXPECT_EQ(proxy_for(env, "http"), c.for_http);
    EXPECT_EQ(env.no, c.no);
  }
}

struct ThroughProxy : ::testing::Test {
  ConnectProxy proxy;
  FakeService svc{[] {
    test::FakeServiceOptions o;
    o.tls = true;
    return o;
  }()};
  // Lower-case variables win over upper-case ones, so leftover lower-case or ALL settings would
  // override what each test sets; unsetting them leaves HTTPS_PROXY and NO_PROXY to decide the
  // route.
  EnvVar all{"ALL_PROXY", std::nullopt}, all_l{"all_proxy", std::nullopt},
      https_l{"https_proxy", std::nullopt}, no_l{"no_proxy", std::nullopt};

  // Trusts the fake service's CA through the test options and sends one authenticated POST.
  ApiResult ping() {
    auto client =
        HttpClient::create(svc.origin(), HttpClientTestOptions{svc.ca_pem(), std::nullopt}).value();
    return post_json(*client, SecretString("zdt" + std::string(43, 'p')), "/api/desktop/lock",
                     Json::object());
  }
};

TEST_F(ThroughProxy, HttpsProxyTunnelsTheRequest) {
  EnvVar https("HTTPS_PROXY", proxy.url()), no("NO_PROXY", std::nullopt);
  ASSERT_TRUE(ping().has_value());
  // One tunnel to the service's loopback address and port, and one request at the service, so the
  // request went through the proxy.
  EXPECT_EQ(proxy.targets(), std::vector<std::string>{"127.0.0.1:" + std::to_string(svc.port())});
  EXPECT_EQ(svc.requests().size(), 1u);
}

TEST_F(ThroughProxy, NoProxyGoesDirect) {
  EnvVar https("HTTPS_PROXY", proxy.url()), no("NO_PROXY", "localhost,127.0.0.1");
  ASSERT_TRUE(ping().has_value());
  EXPECT_TRUE(proxy.targets().empty());
  EXPECT_EQ(svc.requests().size(), 1u);
}

}  // namespace
}  // namespace zimo
