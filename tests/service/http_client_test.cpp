#include <gtest/gtest.h>

#include "service/http_client.h"

namespace zimo {
namespace {

// A build whose origin the client cannot use fails at start-up instead of sending requests to
// a mangled URL.
TEST(HttpClient, TakesOnlyABareOrigin) {
  struct Case {
    std::string origin;
    bool ok;
    bool https_only;
  } cases[] = {
      {"https://quillmar.trade", true, true},
      {"https://api.quillmar.trade:8443", true, true},
      {"http://127.0.0.1:8080", true, false},
      {"http://[::1]:8080", true, false},
      {"", false, false},
      {"quillmar.trade", false, false},
      {"ftp://quillmar.trade", false, false},
      {"https://quillmar.trade/", false, false},
      {"https://quillmar.trade/api", false, false},
      {"https://quillmar.trade?x=1", false, false},
      {"https://user@quillmar.trade", false, false},
  };
  for (const auto& c : cases) {
    auto client = HttpClient::create(c.origin);
    ASSERT_EQ(client.has_value(), c.ok) << c.origin;
    if (c.ok) {
      EXPECT_EQ((*client)->origin(), c.origin);
      EXPECT_EQ((*client)->https_only(), c.https_only);
    } else {
      EXPECT_EQ(client.error(), "invalid service origin: " + c.origin);
    }
  }
}

}  // namespace
}  // namespace zimo
