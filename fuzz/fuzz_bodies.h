#pragma once
// The bodies of the fuzz targets, shared with the unit test that replays the inputs kept under
// fuzz/regressions/. Each takes one input and aborts when a property of the code under test
// does not hold; a clean return means the input passed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/bridge.h"
#include "app/prefs_file.h"
#include "base/base64.h"
#include "base/strict_json.h"
#include "base/utf8.h"
#include "lock/sealed_value.h"
#include "lock/vault_json.h"
#include "service/api.h"
#include "service/sse_reader.h"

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

// The alert stream's reader: a body fed in pieces (cut where the first byte of the input says)
// reads exactly as the same body fed whole, every alert's data is valid UTF-8, and no more than
// the limit is ever kept waiting.
inline void sse_stream(std::string_view input) {
  if (input.empty())
    return;
  const std::size_t step = static_cast<unsigned char>(input[0]) % 32 + 1;
  const std::string_view body = input.substr(1);

  SseReader whole;
  const SseFeed all = whole.feed(body);
  require(whole.buffered() <= kMaxSseBuffer);
  for (const std::string& data : all.alerts)
    require(utf8_valid(data));

  SseReader cut;
  std::vector<std::string> alerts;
  std::size_t blocks = 0;
  bool overflow = false;
  for (std::size_t i = 0, k = 0; i < body.size(); ++k) {
    const std::size_t n = std::min(step + k % 3, body.size() - i);
    SseFeed fed = cut.feed(body.substr(i, n));
    require(cut.buffered() <= kMaxSseBuffer);
    alerts.insert(alerts.end(), fed.alerts.begin(), fed.alerts.end());
    blocks += fed.blocks;
    overflow = overflow || fed.overflow;
    i += n;
  }
  // Only a body over the limit may overflow, and then only the whole one surely does.
  if (body.size() <= kMaxSseBuffer) {
    require(!all.overflow && !overflow);
    require(alerts == all.alerts && blocks == all.blocks);
    require(cut.buffered() == whole.buffered());
  }
}

// The preferences file: whatever reads is written back to a text that reads the same.
inline void prefs_file(std::string_view text) {
  auto prefs = parse_prefs_file(text);
  if (!prefs)
    return;
  require(parse_prefs_file(prefs_file_text(*prefs)) == prefs);
}

// A message from the page, as the bridge gets it once it is JSON: only one that carries the
// launch's key exactly is accepted, and an accepted command always has an object of arguments.
inline void bridge_message(std::string_view text) {
  const Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded())
    return;
  static const SecretString key(std::string(64, 'a'));
  auto request = read_bridge_message(message, key);
  if (!request)
    return;
  require(message.is_object() && message.contains("key") && message.at("key") == key.str());
  if (const auto* invoke = std::get_if<InvokeRequest>(&*request))
    require(invoke->args.is_object() && message.size() == 3);
  else
    require(message.size() == 2);
}

// A reply of the service (the first two bytes are its status): reading never throws, the size
// limit comes before the status, and only a 2xx reply that is whole is a value, the same value
// the reader gives.
inline void service_reply(std::string_view input) {
  if (input.size() < 2)
    return;
  HttpReply reply;
  reply.status = static_cast<std::uint16_t>(
      (static_cast<unsigned char>(input[0]) << 8 | static_cast<unsigned char>(input[1])) % 600);
  reply.too_large = input.size() > 2 && (input[2] & 0x80) != 0;
  reply.body = std::string(input.substr(2));
  const StatusResult read = read_json_body(reply);
  const ApiResult judged = judge_reply(reply);
  require(read.has_value() == !reply.too_large);
  const bool success = reply.status >= 200 && reply.status <= 299;
  require(judged.has_value() == (success && !reply.too_large));
  if (judged)
    require(*judged == read->second);
}

}  // namespace zimo::fuzz
