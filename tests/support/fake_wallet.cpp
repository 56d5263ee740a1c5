/*
 * Answers the wallet endpoints of the fake service under one mutex. Enabling stores a public key,
 * and a challenge issues a single-use nonce. A step-up whose signature over the label plus that
 * nonce checks against the stored key earns an expiring token. Every other wallet action answers,
 * with fixed or echoed JSON, only while such a token is unexpired at the caller's `now`.
 */
#include "fake_wallet.h"

#include <sodium.h>

#include <string_view>

#include "base/base64.h"

namespace zimo::test {

namespace {

// The service's copy of the protocol's step-up label; the desktop must sign the same text.
constexpr std::string_view kStepUpLabel = "zimo-desktop-stepup-v1:";
// Step-up token lifetime: a token issued at now=1000 ends at 301000 and is refused from that
// moment on.
constexpr std::uint64_t kSessionMs = 300'000;
constexpr std::uint64_t kApprovalMs = 120'000;
constexpr const char* kDepositAddress = "0x52908400098527886E0F7030069857D2E4169EE7";

// `sizeof` counts the trailing NUL, so the bound is 36 and each character is drawn uniformly from
// the letters and digits.
std::string random_text(std::size_t n) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)];
  return out;
}

// Empty text covers every missing case: a body that is not an object, an absent key, or a value
// that is not a string.
std::string text_field(const Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body.at(key).is_string())
    return {};
  return body.at(key).get<std::string>();
}

// Bad base64, or a key or signature of the wrong length, returns false before any verification;
// otherwise the detached Ed25519 signature must cover exactly the label followed by the nonce.
bool signature_ok(const std::string& pubkey_b64, const std::string& nonce,
                  const std::string& sig_b64) {
  auto pubkey = b64_decode(pubkey_b64);
  auto sig = b64_decode(sig_b64);
  if (!pubkey || pubkey->size() != crypto_sign_PUBLICKEYBYTES || !sig ||
      sig->size() != crypto_sign_BYTES)
    return false;
  const std::string message = std::string(kStepUpLabel) + nonce;
  return crypto_sign_verify_detached(sig->data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), pubkey->data()) == 0;
}

Json overview() {
  return Json{
      {"bridge", true},
      {"chains", Json::array({Json{{"chain", "base"},
                                   {"name", "Base"},
                                   {"unit", "ETH"},
                                   {"wallets", Json::array({Json{{"address", kDepositAddress},
                                                                 {"balance", 0.5},
                                                                 {"isDefault", true},
                                                                 {"label", "Main"}}})}},
                              Json{{"chain", "sol"},
                                   {"name", "Solana"},
                                   {"unit", "SOL"},
                                   {"wallets", Json::array()}}})},
      {"settings", Json{{"buyPresetsSol", Json::array({0.1, 0.25, 0.5})},
                        {"buySlippageBps", 150},
                        {"exits", Json{{"enabled", true},
                                       {"slMult", 0.8},
                                       {"tps", Json::array({Json{{"mult", 2}, {"sellPct", 50}}})},
                                       {"trailPct", nullptr}}},
                        {"sellSlippageBps", 300}}},
      {"trusted", Json::array()}};
}

}  // namespace

void FakeWallet::reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  pubkey_.reset();
  nonces_.clear();
  tokens_.clear();
}

std::optional<WalletAnswer> FakeWallet::answer(const std::string& path, const Json& body,
                                               const std::string& stepup, std::uint64_t now) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Rises on every call, known path or not, and `reset` keeps it, so withdrawal and draft ids stay
  // distinct within one object.
  const int n = ++counter_;
  if (path == "/api/desktop/wallet/state") {
    const std::string key = text_field(body, "pubkey");
    return WalletAnswer{200, Json{{"enabled", pubkey_.has_value()},
                                  {"keyMatches", pubkey_.has_value() && *pubkey_ == key},
                                  {"last", nullptr}}};
  }
  if (path == "/api/desktop/wallet/enable") {
    // The user approves in the bot at once.
    pubkey_ = text_field(body, "pubkey");
    return WalletAnswer{200, Json{{"enabled", true}}};
  }
  if (path == "/api/desktop/wallet/challenge") {
    std::string nonce = "n-" + random_text(24);
    nonces_.insert(nonce);
    return WalletAnswer{200, Json{{"nonce", nonce}}};
  }
  if (path == "/api/desktop/wallet/stepup") {
    const std::string nonce = text_field(body, "nonce");
    // The nonce is erased before the signature check, so each challenge allows one attempt and a
    // failed signature uses it up.
    if (!nonces_.erase(nonce))
      return WalletAnswer{403, Json{{"error", "unknown challenge"}}};
    if (!pubkey_ || !signature_ok(*pubkey_, nonce, text_field(body, "sig")))
      return WalletAnswer{403, Json{{"error", "signature check failed"}}};
    std::string token = "zstp_" + random_text(43);
    tokens_[token] = now + kSessionMs;
    return WalletAnswer{200, Json{{"expiresAt", now + kSessionMs}, {"token", token}}};
  }

  // Assumes the wallet prefix: it is 20 characters, so "/api/desktop/wallet/withdraw" yields
  // "withdraw".
  const std::string action = path.substr(sizeof("/api/desktop/wallet/") - 1);
  auto held = tokens_.find(stepup);
  // Checked before the action lookup, so an unknown action without a valid token gets 401 rather
  // than none; expired tokens stay in the map but are refused.
  if (held == tokens_.end() || held->second <= now)
    return WalletAnswer{401, Json{{"error", "E_STEPUP"}}};
  if (action == "overview")
    return WalletAnswer{200, overview()};
  if (action == "withdraw") {
    const Json amount = body.is_object() ? body.value("amount", Json()) : Json();
    // A string amount is kept as sent, so "0.01" gives "0.01 ETH"; other values are written in
    // compact form first.
    return WalletAnswer{
        200, Json{{"amount",
                   (amount.is_string() ? amount.get<std::string>() : to_compact(amount)) + " ETH"},
                  {"expiresAt", now + kApprovalMs},
                  {"id", "wd-" + std::to_string(n)},
                  {"status", "awaiting_telegram"}}};
  }
  if (action == "withdraw-status")
    return WalletAnswer{200, Json{{"amount", "0.01 ETH"},
                                  {"hash", "0x9f2c4e7a1b3d5f60718293a4b5c6d7e8f9a0b1c2"},
                                  {"status", "sent"}}};
  if (action == "bridge") {
    // Only op "confirm" completes; anything else gets a quote whose draft id comes from the call
    // counter.
    if (text_field(body, "op") == "confirm")
      return WalletAnswer{200, Json{{"dryRun", true}, {"ok", true}}};
    return WalletAnswer{200, Json{{"amountInUsd", 100},
                                  {"amountOutUsd", 99.5},
                                  {"costPct", 0.5},
                                  {"draftId", "draft-" + std::to_string(n)},
                                  {"etaSec", 120},
                                  {"from", text_field(body, "from")},
                                  {"to", text_field(body, "to")}}};
  }
  if (action == "settings")
    return WalletAnswer{
        200, Json{{"changed", Json::array()},
                  {"settings", body.is_object() ? body.value("patch", Json()) : Json()}}};
  if (action == "trusted")
    return WalletAnswer{200, Json{{"ok", true}}};
  return std::nullopt;
}

}  // namespace zimo::test
