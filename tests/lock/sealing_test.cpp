/*
 * Tests the lock's building blocks against libsodium used directly: canonical base64, values
 * sealed with XChaCha20-Poly1305, Argon2id key derivation, and the seal over a policy. A sealed
 * value is stored as the base64 of nonce, ciphertext and tag, with the label as associated data.
 * ScopedRandom swaps the process-wide random source so that one sealing is reproducible and
 * another fails. It puts the previous source back when its scope ends.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/random.h"
#include "lock/kdf.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using test::key_filled;

std::string text_of(const SecretBytes& b) {
  return std::string(b.begin(), b.end());
}

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Makes the random source give 0x40, 0x41, ... so a sealing is reproducible.
bool counting_source(std::uint8_t* out, std::size_t len) {
  // Every call restarts at 0x40, so two calls for the same length get the same bytes; values past
  // 0xFF wrap because of the cast.
  for (std::size_t i = 0; i < len; ++i)
    out[i] = static_cast<std::uint8_t>(0x40 + i);
  return true;
}

// Reports failure without writing anything, so seal and random_key can be checked to stop on it.
bool failing_source(std::uint8_t*, std::size_t) {
  return false;
}

struct ScopedRandom {
  // set_random_source returns the source it replaces. The destructor restores that source, so a
  // failed assertion inside the scope cannot leave the fake source in place for later tests.
  explicit ScopedRandom(RandomSource s) : previous(set_random_source(s)) {}
  ~ScopedRandom() { set_random_source(previous); }
  RandomSource previous;
};

TEST(Base64, EncodesStandardAndDecodesOnlyCanonicalText) {
  EXPECT_EQ(b64_encode(bytes_of("")), "");
  EXPECT_EQ(b64_encode(bytes_of("f")), "Zg==");
  EXPECT_EQ(b64_encode(bytes_of("fo")), "Zm8=");
  EXPECT_EQ(b64_encode(bytes_of("foobar")), "Zm9vYmFy");
  EXPECT_EQ(b64_encode(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");

  // Each canonical text must decode and then re-encode to exactly itself.
  for (std::string ok : {"", "Zg==", "Zm8=", "Zm9vYmFy", "+/8="}) {
    auto d = b64_decode(ok);
    ASSERT_TRUE(d) << ok;
    EXPECT_EQ(b64_encode(*d), ok);
  }
  // Each text departs from canonical standard base64 in its padding, length, whitespace, alphabet,
  // trailing data or non-ASCII bytes, and each must be refused.
  for (std::string bad :
       {"Zg", "Zg=", "Zm8", "Zh==", "Zm9=", "Zg==Zg==", "Zg== ", " Zg==", "Zm9v\nYmFy",
        "-_8=", "====", "Z===", "Zg=A", "Zm9vYmFy=", "Zm9\xc4", "\xc4m9v", "Zg\x80="}) {
    EXPECT_FALSE(b64_decode(bad)) << bad;
  }
}

TEST(SealedValue, RoundTripsWithAFreshNonceEachTime) {
  Key32 key = key_filled(7);
  auto a = seal(key, std::string_view("device token"), kTokenLabel).value();
  auto b = seal(key, std::string_view("device token"), kTokenLabel).value();
  // The nonce is drawn fresh on each call, so the same plaintext under the same key seals to
  // different text.
  EXPECT_NE(a, b);
  EXPECT_EQ(text_of(open_sealed(key, a, kTokenLabel).value()), "device token");
  EXPECT_EQ(text_of(open_sealed(key, b, kTokenLabel).value()), "device token");
  // Sizes as stored: a data key seals to 96 characters, a 46-character token to 116.
  EXPECT_EQ(seal(key, key.bytes, kDataKeyLabel)->size(), 96u);
  // The arithmetic: the 24-byte nonce and 16-byte tag add 40 bytes. So 32 key bytes make 72 bytes,
  // or 96 base64 characters, and 46 token bytes make 86, which round up to 29 groups of four, or
  // 116 characters.
  EXPECT_EQ(seal(key, test::device_token(), kTokenLabel)->size(), 116u);
}

TEST(SealedValue, LayoutIsNonceCiphertextTagWithTheLabelAsAssociatedData) {
  Key32 key = key_filled(0x80);
  const std::string plain = "a plaintext";
  std::string sealed;
  {
    // The fixed source is active only inside this block, for this one seal.
    ScopedRandom fixed(counting_source);
    sealed = seal(key, plain, kDataKeyLabel).value();
  }
  // Built independently from the primitive: nonce 0x40.., then ciphertext and tag.
  std::vector<std::uint8_t> expect(kNonceBytes + plain.size() + kTagBytes);
  // Because the source restarts at 0x40 on every call, filling the expected nonce from it gives
  // the same bytes that seal drew.
  counting_source(expect.data(), kNonceBytes);
  unsigned long long n = 0;
  // Encrypts into the buffer after the nonce, writing ciphertext then tag, with the label as
  // associated data and the nonce read from the buffer's start.
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      expect.data() + kNonceBytes, &n, reinterpret_cast<const unsigned char*>(plain.data()),
      plain.size(), reinterpret_cast<const unsigned char*>(kDataKeyLabel.data()),
      kDataKeyLabel.size(), nullptr, expect.data(), key.data());
  EXPECT_EQ(sealed, b64_encode(expect));
}

TEST(SealedValue, AnythingButTheExactSealOpensToNothing) {
  Key32 key = key_filled(1);
  const std::string token = test::device_token();
  const std::string tok = seal(key, token, kTokenLabel).value();
  const std::string wdek = seal(key, key.bytes, kDataKeyLabel).value();

  // A seal opens only under its own label and its own key.
  EXPECT_FALSE(open_sealed(key, tok, kDataKeyLabel));
  EXPECT_FALSE(open_sealed(key, wdek, kTokenLabel));
  EXPECT_FALSE(open_sealed(key_filled(2), tok, kTokenLabel));

  auto raw = *b64_decode(tok);
  std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
  auto flipped = [&](std::size_t at) {
    auto copy = bytes;
    copy[at] ^= 1;
    return b64_encode(copy);
  };
  // With a 24-byte nonce, byte 30 falls inside the 46-byte ciphertext, and the last byte belongs
  // to the tag.
  EXPECT_FALSE(open_sealed(key, flipped(0), kTokenLabel));                 // nonce
  EXPECT_FALSE(open_sealed(key, flipped(30), kTokenLabel));                // ciphertext
  EXPECT_FALSE(open_sealed(key, flipped(bytes.size() - 1), kTokenLabel));  // tag
  auto truncated = bytes;
  truncated.pop_back();
  // A sealing one byte short must be refused as well.
  EXPECT_FALSE(open_sealed(key, b64_encode(truncated), kTokenLabel));
  // 86 bytes need one "=": without it the text is not canonical base64.
  ASSERT_TRUE(tok.ends_with("=") && !tok.ends_with("=="));
  EXPECT_FALSE(open_sealed(key, tok.substr(0, tok.size() - 1), kTokenLabel));
  EXPECT_FALSE(open_sealed(key, "", kTokenLabel));
  EXPECT_FALSE(open_sealed(key, "not base64!", kTokenLabel));
}

TEST(SealedValue, FortyBytesIsTheShortestValue) {
  Key32 key = key_filled(3);
  std::string empty = seal(key, std::string_view(""), kTokenLabel).value();
  auto raw = *b64_decode(empty);
  // An empty plaintext seals to just the nonce and the tag, 24 + 16 = 40 bytes, so one byte fewer
  // cannot open.
  ASSERT_EQ(raw.size(), 40u);
  auto opened = open_sealed(key, empty, kTokenLabel);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->empty());
  std::vector<std::uint8_t> short_one(raw.begin(), raw.end() - 1);
  EXPECT_FALSE(open_sealed(key, b64_encode(short_one), kTokenLabel));
}

TEST(SealedValue, AFailingRandomSourceEndsTheOperation) {
  ScopedRandom broken(failing_source);
  // Both calls pass the source's failure back as kRandomFailed instead of returning a key or a
  // sealing.
  EXPECT_EQ(random_key().error(), kRandomFailed);
  EXPECT_EQ(seal(key_filled(1), std::string_view("x"), kTokenLabel).error(), kRandomFailed);
}

TEST(SealedValue, RandomKeysDiffer) {
  // Fixed-size arrays, not vectors: comparing vectors of bytes at -O3, GCC 12 warns that
  // libstdc++'s memcmp could read past any object (-Wstringop-overread), which it cannot.
  std::set<decltype(Key32::bytes)> seen;
  for (int i = 0; i < 8; ++i)
    seen.insert(random_key().value().bytes);
  // Eight draws must give eight distinct keys, since the set drops duplicates.
  EXPECT_EQ(seen.size(), 8u);
}

TEST(DeriveKey, MatchesAnIndependentArgon2idAndDependsOnEveryInput) {
  // libsodium's Argon2id (16-byte salt, one lane) must agree with ours on the same inputs.
  const std::vector<std::uint8_t> salt16(16, 0x5a);
  // The Kdf fields are memory in KiB, passes and lanes: 64 KiB matches the 64 * 1024 bytes given
  // to crypto_pwhash, and 2 passes matches its opslimit.
  Key32 ours = derive_key("correct horse", salt16, Kdf{64, 2, 1}).value();
  std::array<std::uint8_t, 32> theirs{};
  // 13 is the length of "correct horse" without its terminating NUL.
  ASSERT_EQ(crypto_pwhash(theirs.data(), theirs.size(), "correct horse", 13, salt16.data(), 2,
                          64 * 1024, crypto_pwhash_ALG_ARGON2ID13),
            0);
  EXPECT_EQ(ours.bytes, theirs);

  const std::vector<std::uint8_t> salt(32, 1), other_salt(32, 2);
  const Kdf kdf = test::kFastKdf;
  Key32 base = derive_key("passphrase", salt, kdf).value();
  // The same inputs give the same key, while each later call changes one input or cost and must
  // give another key.
  EXPECT_EQ(derive_key("passphrase", salt, kdf)->bytes, base.bytes);
  EXPECT_NE(derive_key("passphrase", other_salt, kdf)->bytes, base.bytes);
  EXPECT_NE(derive_key("passphrase ", salt, kdf)->bytes, base.bytes);
  EXPECT_NE(derive_key("passphrase", salt, Kdf{8, 2, 1})->bytes, base.bytes);
  EXPECT_NE(derive_key("passphrase", salt, Kdf{16, 1, 2})->bytes, base.bytes);
}

TEST(DeriveKey, RefusedCostsComeBackAsTheImplementationsText) {
  const std::vector<std::uint8_t> salt(32, 1);
  // Memory below 8 KiB, zero passes, zero lanes and a 7-byte salt are each refused, and the
  // derivation's own message is returned unchanged.
  EXPECT_EQ(derive_key("x", salt, Kdf{7, 1, 1}).error(), "Memory cost is too small");
  EXPECT_EQ(derive_key("x", salt, Kdf{8, 0, 1}).error(), "Time cost is too small");
  EXPECT_EQ(derive_key("x", salt, Kdf{8, 1, 0}).error(), "Too few lanes");
  EXPECT_EQ(derive_key("x", std::vector<std::uint8_t>(7, 1), test::kFastKdf).error(),
            "Salt is too short");
}

TEST(PolicySeal, KnownAnswerAndEveryWayToFail) {
  // Bytes 0 through 31 make a fixed key for the known answers.
  Key32 key;
  for (std::size_t i = 0; i < 32; ++i)
    key.bytes[i] = static_cast<std::uint8_t>(i);
  // HMAC-SHA256 of the policy's exact text, computed outside this code.
  EXPECT_EQ(policy_mac(key, Policy{}), "JHMV+8HpqCZweKo4aT2oTV7kzPlHHT6PeuCTXZl4LUs=");
  const Policy other{false, false, 60, false, true, false, true};
  EXPECT_EQ(policy_mac(key, other), "A+oVaSXyaT7I2GRQF6f0XAxetxuJix1d1zqAfmloXpE=");

  const std::string mac = policy_mac(key, Policy{});
  EXPECT_TRUE(policy_mac_ok(key, Policy{}, mac));
  // The mac depends on the key: the same policy checked under another key fails.
  EXPECT_FALSE(policy_mac_ok(key_filled(9), Policy{}, mac));
  // Changing any one of these three fields breaks the mac.
  for (auto change : {+[](Policy& p) { p.onLaunch = false; }, +[](Policy& p) { p.idleMin = 16; },
                      +[](Policy& p) { p.touchId = true; }}) {
    Policy p;
    change(p);
    EXPECT_FALSE(policy_mac_ok(key, p, mac));
  }
  auto raw = *b64_decode(mac);
  std::vector<std::uint8_t> b(raw.begin(), raw.end());
  // A decoded mac one byte longer or shorter fails, as do the text missing its last character and
  // an empty text.
  auto longer = b;
  longer.push_back(0);
  auto shorter = b;
  shorter.pop_back();
  EXPECT_FALSE(policy_mac_ok(key, Policy{}, b64_encode(longer)));
  EXPECT_FALSE(policy_mac_ok(key, Policy{}, b64_encode(shorter)));
  EXPECT_FALSE(policy_mac_ok(key, Policy{}, mac.substr(0, mac.size() - 1)));
  EXPECT_FALSE(policy_mac_ok(key, Policy{}, ""));
}

}  // namespace
}  // namespace zimo
