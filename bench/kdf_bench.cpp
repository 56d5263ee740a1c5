// How long an unlock waits on key derivation at the default cost (64 MiB, 3 passes, 1 lane):
// one whole `verify_secret` beside the bare Argon2id call with the same inputs, and libargon2
// beside libsodium's Argon2id at the same memory and passes. libsodium takes only a 16-byte
// salt and one lane, so its run uses a 16-byte salt; the record's own salt is 32 bytes.
// Measures and prints only; run: build-bench/kdf_bench (configure with -DZIMO_BENCH=ON).

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/base64.h"
#include "lock/kdf.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "lock/secret_rules.h"
#include "once_a_run.h"

namespace {

using namespace zimo;

constexpr const char* kSecret = "correct horse battery";
constexpr Kdf kDefault{65536, 3, 1};

// Verification writes nothing on a right entry with no wrong ones before it.
class NoKeychain final : public Keychain {
 public:
  std::optional<SecretString> read(std::string_view, std::string_view) override { return {}; }
  std::expected<void, std::string> write(std::string_view, std::string_view,
                                         std::string_view) override {
    return {};
  }
  void remove(std::string_view, std::string_view) override {}
};

std::array<std::uint8_t, 32> salt32() {
  std::array<std::uint8_t, 32> s{};
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return s;
}

LockState make_state() {
  const auto salt = salt32();
  const Key32 dek = random_key().value();
  const Key32 secret_key = derive_key(kSecret, salt, kDefault).value();
  VaultFile v;
  v.kind = SecretKind::Pass;
  v.salt = b64_encode(salt);
  v.kdf = kDefault;
  v.wdek = seal(secret_key, dek.bytes, kDataKeyLabel).value();
  v.mac = policy_mac(dek, v.policy);
  LockState s;
  s.vault = v;
  return s;
}

void BM_VerifySecret(benchmark::State& state) {
  NoKeychain keychain;
  LockState lock = make_state();
  for (auto _ : state) {
    auto key = verify_secret(keychain, lock, kSecret, 1);
    if (!key)
      state.SkipWithError("the secret did not verify");
    benchmark::DoNotOptimize(key);
  }
}

void BM_Argon2idLibargon2(benchmark::State& state) {
  const auto salt = salt32();
  std::array<std::uint8_t, 32> out{};
  for (auto _ : state) {
    if (argon2id_hash_raw(kDefault.t, kDefault.m, kDefault.p, kSecret, std::strlen(kSecret),
                          salt.data(), salt.size(), out.data(), out.size()) != ARGON2_OK)
      state.SkipWithError("argon2id_hash_raw failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel("32-byte salt, 1 lane");
}

void BM_Argon2idLibsodium(benchmark::State& state) {
  if (sodium_init() < 0)
    state.SkipWithError("sodium_init failed");
  const auto salt = salt32();  // its first 16 bytes: crypto_pwhash_SALTBYTES
  std::array<std::uint8_t, 32> out{};
  for (auto _ : state) {
    if (crypto_pwhash(out.data(), out.size(), kSecret, std::strlen(kSecret), salt.data(),
                      kDefault.t, std::size_t{kDefault.m} * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
      state.SkipWithError("crypto_pwhash failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel("16-byte salt, 1 lane (libsodium allows no other)");
}

// A single unlock is what the user waits for.
ONCE_A_RUN(BM_VerifySecret);
ONCE_A_RUN(BM_Argon2idLibargon2);
ONCE_A_RUN(BM_Argon2idLibsodium);

}  // namespace

BENCHMARK_MAIN();
