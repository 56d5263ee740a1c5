#pragma once
// The vault record as compact JSON, and its readers. Writing uses the fixed key order of the
// record; reading takes the object form (keys in any order, unknown keys skipped, a known key
// given twice refused) or the array form (the values in key order).

#include <expected>
#include <string>
#include <string_view>

#include "base/json.h"
#include "lock/lock_state.h"

namespace zimo {

template <class T>
using ReadResult = std::expected<T, std::string>;  // the error says what did not read

// The seven policy keys in their fixed order, compact: these exact bytes are the message of the
// policy seal, so the order and the form are part of every stored seal.
std::string policy_to_json(const Policy& policy);

// The whole record, compact, in the fixed key order.
std::string vault_to_json(const VaultFile& vault);

// Reads a stored record: exactly one JSON value with only blanks around it.
ReadResult<VaultFile> vault_from_json(std::string_view text);

// Readers of the parts, on a value parsed by `parse_strict_json` (or any nlohmann value, in
// which case repeated keys have already been collapsed by its parser).
ReadResult<Policy> policy_from_json(const Json& value);
ReadResult<Kdf> kdf_from_json(const Json& value);
ReadResult<Attempts> attempts_from_json(const Json& value);
ReadResult<SecretKind> kind_from_json(const Json& value);

// "pin" or "pass".
std::string_view kind_name(SecretKind kind);

// The `Policy` field a key names: exactly the seven names, case as written; every other name
// maps to `Skip`.
enum class PolicyField {
  OnLaunch,
  EveryTrade,
  IdleMin,
  OnSleep,
  GateViews,
  HideDetails,
  TouchId,
  Skip
};
PolicyField policy_field(std::string_view key);

}  // namespace zimo
