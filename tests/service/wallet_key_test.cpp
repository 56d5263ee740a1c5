// The wallet key and the step-up reply rules, against known answers.

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "service/wallet_key.h"
#include "service/wallet_session.h"
#include "service/wallet_step_up.h"

namespace zimo {
namespace {

// Reads two hex digits per byte; an empty string gives no bytes, a trailing odd digit is dropped,
// and a non-hex pair makes std::stoi throw.
std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

// Lowercase, high nibble first: 0xaf becomes "af", matching the test vectors' spelling.
std::string hex_of(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

TEST(WalletKey, MatchesTheEd25519KnownAnswers) {
  struct Vector {
    std::string_view seed, public_key, message, signature;
  };
  // RFC 8032, section 7.1, tests 1 to 3.
  const Vector vectors[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf"
       "9"
       "b46bd25bf5f0595bbe24655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f"
       "1"
       "1d8c387b2eaeb4302aeeb00d291612bb0c00"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984"
       "d"
       "c6594a7c15e9716ed28dc027beceea1ec40a"},
  };
  // Each seed string is 64 hex digits, so the fixed 32-byte span covers exactly the decoded
  // vector.
  for (const auto& v : vectors) {
    auto seed = hex(v.seed);
    auto key = wallet_key_from_seed(std::span<const std::uint8_t, 32>(seed.data(), 32));
    EXPECT_EQ(hex_of(key.public_key), v.public_key);
    auto message = hex(v.message);
    // The message bytes go in as a std::string; the first vector's empty message checks signing of
    // zero bytes.
    auto sig = sign_message(key, std::string(message.begin(), message.end()));
    EXPECT_EQ(hex_of(sig), v.signature);
  }
}

TEST(WalletKey, IsDerivedFromTheDataKeyUnderItsLabel) {
  // Data key bytes 0, 1, ..., 31 in order.
  Key32 dek;
  for (std::size_t i = 0; i < 32; ++i)
    dek.bytes[i] = static_cast<std::uint8_t>(i);
  // Computed apart: HMAC-SHA256(00..1f, label) as the Ed25519 seed.
  EXPECT_EQ(wallet_pubkey_b64(dek), "Tq2MAUwQqmmOihCs1h9jx3ls+QYDiTGhQLehNQOVi7E=");
  // Ed25519 signatures are deterministic, so one fixed base64 string can be expected for this key
  // and nonce.
  auto key = derive_wallet_key(dek);
  EXPECT_EQ(
      sign_step_up(key, "n-1"),
      "bzhc3bDs2Q3uj7ofqx/32yv0xpWa+RthyoW+4zTFcECc50BXOwtynqtLfrnwinyZWwqraCKUNd6iViSqAADvDA==");

  // Flipping only the lowest bit of the last byte must change the public key.
  dek.bytes[31] ^= 1;
  EXPECT_NE(wallet_pubkey_b64(dek), "Tq2MAUwQqmmOihCs1h9jx3ls+QYDiTGhQLehNQOVi7E=");
}

TEST(WalletKey, SignsTheLabelFollowedByTheNonce) {
  Key32 dek;
  dek.bytes.fill(7);
  auto key = derive_wallet_key(dek);
  // Empty, 64-byte and non-ASCII nonces: the signature decodes to 64 bytes and libsodium verifies
  // it, returning 0, over the label, a colon and the raw nonce bytes.
  for (std::string nonce : {std::string(), std::string(64, 'n'), std::string("ünï")}) {
    auto sig = b64_decode(sign_step_up(key, nonce));
    ASSERT_TRUE(sig.has_value());
    ASSERT_EQ(sig->size(), 64u);
    std::string message = "zimo-desktop-stepup-v1:" + nonce;
    EXPECT_EQ(crypto_sign_verify_detached(sig->data(),
                                          reinterpret_cast<const unsigned char*>(message.data()),
                                          message.size(), key.public_key.data()),
              0);
  }
}

// The limit is counted in bytes, not characters.
TEST(StepUpReplies, NonceIsAStringOfAtMost64Bytes) {
  EXPECT_EQ(challenge_nonce(Json{{"nonce", ""}}), "");
  EXPECT_EQ(challenge_nonce(Json{{"nonce", std::string(64, 'a')}}), std::string(64, 'a'));
  // 32 two-byte letters are 64 bytes; 33 are too many.
  EXPECT_TRUE(challenge_nonce(Json{{"nonce", [] {
                                      std::string s;
                                      for (int i = 0; i < 32; ++i)
                                        s += "é";
                                      return s;
                                    }()}}));
  // Refused: 65 bytes, a number, null, a missing field, and replies that are not objects.
  for (const Json& bad :
       {Json{{"nonce", std::string(65, 'a')}}, Json{{"nonce", 12}}, Json{{"nonce", nullptr}},
        Json::object(), Json(nullptr), Json::array({"x"})})
    EXPECT_FALSE(challenge_nonce(bad)) << bad.dump();
}

TEST(StepUpReplies, TokenIs48BytesWithThePrefix) {
  auto token = [](std::string s) {
    Json reply{{"token", s}};
    return step_up_token(reply);
  };
  // "zstp_" is 5 bytes and 43 more make 48; one byte fewer or more, or a swapped prefix, is
  // refused.
  const std::string good = "zstp_" + std::string(43, 'k');
  ASSERT_TRUE(token(good));
  EXPECT_EQ(token(good)->str(), good);
  EXPECT_FALSE(token(good.substr(0, 47)));
  EXPECT_FALSE(token(good + "k"));
  EXPECT_FALSE(token("ztsp_" + std::string(43, 'k')));
  // A non-string token or a reply that is not an object gives nothing.
  for (Json bad : {Json{{"token", 48}}, Json(nullptr), Json::array({"token"})})
    EXPECT_FALSE(step_up_token(bad)) << bad.dump();
}

TEST(StepUpReplies, TheTokenIsWipedInTheReplyTakenOrNot) {
  // One token of the right length and one of 10 bytes: either way the reply's token ends up empty
  // with its old bytes zeroed.
  for (const std::string& text : {"zstp_" + std::string(43, 'k'), std::string("zstp_short")}) {
    Json reply{{"expiresAt", 5}, {"token", text}};
    // The pointer and size are taken before the call so the test can look at the same storage
    // afterwards.
    std::string& held = reply["token"].get_ref<std::string&>();
    const char* bytes = held.data();
    const std::size_t size = held.size();
    auto token = step_up_token(reply);
    EXPECT_EQ(token.has_value(), text.size() == 48);
    EXPECT_EQ(reply, (Json{{"expiresAt", 5}, {"token", ""}}));
    // The buffer the parsed text was in, not a copy of it.
    EXPECT_EQ(std::string(bytes, size), std::string(size, '\0')) << text;
  }
}

TEST(StepUpReplies, ExpiryIsTheReplysWholeNumberCappedAtFiveMinutes) {
  // Times are milliseconds; five minutes is 300'000.
  const std::uint64_t now = 1'700'000'000'000;
  const struct {
    Json reply;
    std::uint64_t expect;
  } cases[] = {
      {Json{{"expiresAt", now + 900'000}}, now + 300'000},
      {Json{{"expiresAt", now + 60'000}}, now + 60'000},
      {Json{{"expiresAt", now - 5}}, now - 5},  // already over: open, but not live
      {Json::object(), now + 300'000},
      {Json{{"expiresAt", nullptr}}, now + 300'000},
      {Json::parse(R"({"expiresAt":1.5e12})"), now + 300'000},
      {Json::parse(R"({"expiresAt":1700000060000.0})"), now + 300'000},
      {Json{{"expiresAt", -1}}, now + 300'000},
      {Json{{"expiresAt", "1700000060000"}}, now + 300'000},
      {Json::parse(R"({"expiresAt":99999999999999999999999})"), now + 300'000},
      {Json(nullptr), now + 300'000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(step_up_expiry(c.reply, now), c.expect) << c.reply.dump();
}

TEST(WalletSessionRule, LiveUntilItsEndAndTwoMinutesAfterItsLastUse) {
  const std::uint64_t t0 = 1'700'000'000'000;
  // Starts at t0 with its last use at t0 and its end five minutes on, at t0 + 300'000.
  std::optional<WalletSession> s = WalletSession{SecretString("t"), t0 + 300'000, t0};
  EXPECT_FALSE(wallet_session_live(std::nullopt, t0));
  EXPECT_TRUE(wallet_session_live(s, t0));
  // Idle limit is 120'000 ms: live at 119'999 past the last use, not at 120'000.
  EXPECT_TRUE(wallet_session_live(s, t0 + 119'999));
  EXPECT_FALSE(wallet_session_live(s, t0 + 120'000));
  s->lastUse = t0 + 250'000;
  EXPECT_TRUE(wallet_session_live(s, t0 + 299'999));
  // A recent use does not stretch the end: at t0 + 300'000 the session is only 50'000 ms idle yet
  // not live.
  EXPECT_FALSE(wallet_session_live(s, t0 + 300'000));
  // The wall clock set back before the last use: not live.
  EXPECT_FALSE(wallet_session_live(s, t0 + 249'999));
}

}  // namespace
}  // namespace zimo
