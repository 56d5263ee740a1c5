#pragma once
// The bodies of the fuzz targets, shared with the unit test that replays the inputs kept under
// fuzz/regressions/. Each takes one input and aborts when a property of the code under test
// does not hold; a clean return means the input passed.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lock/base64.h"
#include "lock/sealed_value.h"
#include "lock/strict_json.h"
#include "lock/vault_json.h"

namespace zimo::fuzz {

inline void require(bool property) {
  if (!property)
    std::abort();
}

// Any record that reads writes back to a text that reads as the same record, and that text is
// a fixed point of writing.
inline void vault_json(std::string_view text) {
  auto vault = vault_from_json(text);
  if (!vault)
    return;
  const std::string written = vault_to_json(*vault);
  auto again = vault_from_json(written);
  require(again.has_value());
  require(*again == *vault);
  require(vault_to_json(*again) == written);
}

// Any policy that reads survives its own compact text.
inline void policy_json(std::string_view text) {
  auto doc = parse_strict_json(text);
  if (!doc)
    return;
  auto policy = policy_from_json(*doc);
  if (!policy)
    return;
  auto back = parse_strict_json(policy_to_json(*policy));
  require(back.has_value());
  auto again = policy_from_json(*back);
  require(again.has_value() && *again == *policy);
}

// The fixed key the fuzzer's sealed values are made under (the corpus holds a few).
inline Key32 fuzz_key() {
  Key32 k;
  k.bytes.fill(0x01);
  return k;
}

// Opening never fails loudly, and base64 is canonical: every text that decodes is exactly the
// encoding of what it decodes to. The first byte picks the label.
inline void open_sealed_value(std::string_view input) {
  if (input.empty())
    return;
  const std::string_view label = (input[0] & 1) ? kTokenLabel : kDataKeyLabel;
  const std::string_view text = input.substr(1);
  if (auto raw = b64_decode(text))
    require(b64_encode(*raw) == text);
  auto plain = open_sealed(fuzz_key(), text, label);
  if (plain) {
    // Only our own seals open; sealing the plaintext again must open to the same bytes.
    auto resealed = seal(fuzz_key(), *plain, label);
    require(resealed.has_value());
    auto reopened = open_sealed(fuzz_key(), *resealed, label);
    require(reopened.has_value() && *reopened == *plain);
  }
}

}  // namespace zimo::fuzz
