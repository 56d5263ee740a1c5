#pragma once
// The login record kept in the keychain and the lock part of the shared state.

#include <cstdint>
#include <optional>
#include <string>

#include "base/secure.h"

namespace zimo {

enum class SecretKind { Pin, Pass };

// The lock settings. Field order is the JSON key order of the stored record and of the policy
// seal's message.
struct Policy {
  bool onLaunch = true;
  bool everyTrade = true;
  std::uint32_t idleMin = 15;
  bool onSleep = true;
  bool gateViews = false;
  bool hideDetails = true;
  bool touchId = false;
  bool operator==(const Policy&) const = default;
};

// Argon2id cost: memory in KiB, passes, lanes.
struct Kdf {
  std::uint32_t m = 65536;
  std::uint32_t t = 3;
  std::uint32_t p = 1;
  bool operator==(const Kdf&) const = default;
};

// Wrong entries since the last right one, and the time before which no entry is tried.
struct Attempts {
  std::uint32_t fails = 0;
  std::uint64_t until = 0;
  bool operator==(const Attempts&) const = default;
};

// The stored login record, compact JSON in the keychain item "vault".
struct VaultFile {
  std::uint8_t v = 1;
  SecretKind kind = SecretKind::Pin;
  std::string salt;  // base64 of 32 bytes
  Kdf kdf;
  std::string wdek;                // sealed data key
  std::optional<std::string> tok;  // sealed device token
  Policy policy;
  std::string mac;  // base64 HMAC-SHA256 of the policy under the data key
  Attempts attempts;
  bool operator==(const VaultFile&) const = default;
};

// The lock part of `Core`, behind its `vault_state` lock.
// Invariants: `dek` is present exactly when `unlocked`; `token` only while `vault` is present.
struct LockState {
  std::optional<VaultFile> vault;
  std::optional<SecretString> token;
  std::uint64_t last_activity = 0;
  Kdf kdf_default;
  bool unlocked = false;
  std::optional<Key32> dek;
  bool tampered = false;
  // The item "vault" could not be read (the keychain was locked or out of reach), so whether a
  // login is stored is not known: the system is neither set up nor open until a read succeeds.
  bool vault_unread = false;
  // The keychain item "device-token" held a token of the device-token form when last read (at
  // start-up, again when a check reads the record again, and at setup) and was not deleted
  // since: a login linked before any PIN was set, waiting to be moved into the record.
  bool plain_token = false;
  // The start-up read has not run yet; until it has, `vault_unread` stands for it.
  bool starting = false;

  // Open: a login is stored and unlocked, so its data key is in memory.
  bool is_open() const { return vault.has_value() && unlocked; }
};

}  // namespace zimo
