// The real Secret Service with its keyring locked: the read asks the keyring's own prompt, the
// user dismisses it, and the login must not look like no login. It runs in a keyring session of
// its own (scripts/test.d/20-keychain.sh), since it locks the keyring and answers its prompts on
// the virtual display with xdotool.

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <future>
#include <string>
#include <variant>

#include "linux/secret_keychain.h"
#include "lock/keychain_items.h"
#include "lock/launch.h"
#include "lock/vault_changes.h"

namespace zimo {
namespace {

// The session's keyring password (scripts/with-session.sh).
constexpr const char* kKeyringPassword = "zimo-test";

bool lock_default_collection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) {
    g_clear_error(&error);
    return false;
  }
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &error);
  bool locked = false;
  if (collection) {
    GList* objects = g_list_append(nullptr, collection);
    locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error) > 0;
    g_list_free(objects);
    g_object_unref(collection);
  }
  g_clear_error(&error);
  g_object_unref(service);
  return locked;
}

// Waits for the keyring's prompt window, focuses it, types `typed` (when given) and presses
// `key` (an xdotool key name).
bool answer_prompt(const std::string& typed, const std::string& key) {
  std::string script =
      "id=$(timeout 20 xdotool search --sync --onlyvisible --class gcr-prompter | head -n1) && "
      "[ -n \"$id\" ] && sleep 0.3 && xdotool windowfocus --sync \"$id\" && ";
  if (!typed.empty())
    script += "xdotool type --delay 30 '" + typed + "' && ";
  script += "xdotool key " + key;
  return std::system(script.c_str()) == 0;
}

TEST(LockedKeyring, ADismissedPromptIsNoEmptyKeychainAndTheRecordOutlivesIt) {
  if (!std::getenv("ZIMO_LOCKED_KEYRING_SESSION"))
    GTEST_SKIP() << "needs a keyring session of its own (scripts/test.d/20-keychain.sh)";
  SecretKeychain keychain;
  const std::string record = R"({"v":1,"kind":"pin","salt":"stored before the lock"})";
  ASSERT_TRUE(keychain_write(keychain, KeychainItem::Vault, record));
  ASSERT_TRUE(lock_default_collection());

  // Start-up, with the prompt dismissed: the record is unread, not absent.
  auto start = std::async(std::launch::async, [&] { return load_lock_state(keychain, 0); });
  ASSERT_TRUE(answer_prompt("", "Escape"));
  LockState state = start.get();
  EXPECT_TRUE(state.vault_unread);
  EXPECT_FALSE(state.vault);

  // A first PIN over it is refused with the keychain's error, dismissed again.
  auto setup = std::async(std::launch::async,
                          [&] { return create_vault(keychain, state, "2580", false, false, 0); });
  ASSERT_TRUE(answer_prompt("", "Escape"));
  auto refused = setup.get();
  ASSERT_FALSE(refused);
  const auto* message = std::get_if<LockError::Message>(&refused.error().kind);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text, "keychain: the keyring is locked");
  EXPECT_FALSE(state.vault);

  // Unlocked at the next prompt: the record is there, byte for byte.
  auto read = std::async(std::launch::async,
                         [&] { return keychain_lookup(keychain, KeychainItem::Vault); });
  ASSERT_TRUE(answer_prompt(kKeyringPassword, "Return"));
  auto after = read.get();
  ASSERT_TRUE(after) << after.error();
  ASSERT_TRUE(*after);
  EXPECT_EQ((*after)->view(), record);
}

}  // namespace
}  // namespace zimo
