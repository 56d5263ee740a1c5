/*
 * Extends `TestApp` for lock tests: state is read and changed through `lock`, which runs a
 * function on the core's vault state, and records are written to and reloaded from the keychain
 * fake the way start-up reads them.
 */
#include "lock_fixture.h"

#include "lock/launch.h"
#include "lock/vault_json.h"
#include "lock/vault_store.h"

namespace zimo::test {

LockApp::LockApp(TestAppOptions options) : TestApp(std::move(options)) {
  // A fast KDF default keeps records made in tests cheap to derive.
  lock([](LockState& s) { s.kdf_default = kFastKdf; });
  app->tasks = tasks;
}

void LockApp::install(const VaultFile& vault, std::optional<Key32> dek,
                      std::optional<std::string> token) {
  // `unlocked` follows whether a key was given; the save result is ignored, so a failing keychain
  // fake leaves the state set in memory only.
  lock([&](LockState& s) {
    s.vault = vault;
    s.unlocked = dek.has_value();
    s.dek = dek;
    if (token)
      s.token = SecretString(*token);
    (void)save_vault(keychain, s);
  });
}

void LockApp::start_again() {
  lock([&](LockState& s) {
    s = load_lock_state(keychain, clock.wall_ms());
    // Loading replaces the whole state, the KDF default included, so the fast one is set again.
    s.kdf_default = kFastKdf;
  });
}

std::optional<VaultFile> LockApp::stored() {
  auto text = keychain.get("vault");
  if (!text)
    return std::nullopt;
  auto vault = vault_from_json(*text);
  if (!vault)
    return std::nullopt;
  return *vault;
}

Attempts LockApp::attempts() {
  return lock([](LockState& s) { return s.vault ? s.vault->attempts : Attempts{}; });
}

bool LockApp::unlocked() {
  return lock([](LockState& s) { return s.unlocked; });
}

bool LockApp::has_dek() {
  return lock([](LockState& s) { return s.dek.has_value(); });
}

std::optional<std::string> LockApp::token() {
  return lock([](LockState& s) -> std::optional<std::string> {
    if (!s.token)
      return std::nullopt;
    return s.token->str();
  });
}

std::vector<std::string> LockApp::event_names() {
  std::vector<std::string> names;
  for (auto& [name, payload] : shell.events())
    names.push_back(name);
  return names;
}

}  // namespace zimo::test
