// The lock commands tell the service how the desktop is protected, and only when a device token
// is in memory to tell it with.

#include <gtest/gtest.h>

#include "fake_service.h"
#include "lock_fixture.h"

namespace zimo {
namespace {

using test::device_token;
using test::FakeService;
using test::key_filled;
using test::kOtherPin;
using test::kPin;
using test::LockApp;
using test::make_vault;
using test::TestAppOptions;

struct Reported : ::testing::Test {
  FakeService svc;
  LockApp t{TestAppOptions{svc.origin(), {}}};

  std::vector<Json> reports() {
    std::vector<Json> out;
    for (const auto& r : svc.requests_to("/api/desktop/lock")) {
      EXPECT_EQ(r.header("authorization"), "Bearer " + device_token('s'));
      out.push_back(Json::parse(r.body));
    }
    return out;
  }
};

TEST_F(Reported, SetupWithAWaitingTokenThenChangesOfSecretAndPolicy) {
  t.keychain.put("device-token", device_token('s'));
  ASSERT_TRUE(t.call("lock_setup", {{"secret", kPin}, {"touchId", false}}).has_value());
  ASSERT_TRUE(
      t.call("change_secret", {{"oldSecret", kPin}, {"newSecret", "long passphrase"}}).has_value());
  ASSERT_TRUE(
      t.call("set_lock_policy", {{"secret", "long passphrase"}, {"policy", {{"idleMin", 30}}}})
          .has_value());
  // Failures report nothing.
  EXPECT_FALSE(t.call("change_secret", {{"oldSecret", kOtherPin}, {"newSecret", kPin}}));
  EXPECT_FALSE(t.call("set_lock_policy", {{"secret", kOtherPin}, {"policy", Json::object()}}));
  EXPECT_EQ(reports(), (std::vector<Json>{{{"method", "pin"}, {"touchId", false}},
                                          {{"method", "pass"}, {"touchId", false}},
                                          {{"method", "pass"}, {"touchId", false}}}));
}

TEST_F(Reported, NothingWithoutATokenInMemory) {
  // Sealed in a locked vault, none in memory: a change of secret has no token to report with.
  t.install(make_vault(kPin, key_filled(1), {}, device_token('s')));
  ASSERT_TRUE(t.call("change_secret", {{"oldSecret", kPin}, {"newSecret", kOtherPin}}).has_value());
  LockApp bare{TestAppOptions{svc.origin(), {}}};
  ASSERT_TRUE(bare.call("lock_setup", {{"secret", kPin}, {"touchId", false}}).has_value());
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace zimo
