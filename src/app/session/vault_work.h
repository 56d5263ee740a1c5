#pragma once
// What the asynchronous lock commands share: secrets taken out of their arguments, vault work
// run on the blocking pool.
//
// Threads: the command tasks of the runtime; never the main thread (`run_blocking` waits).

#include <fmt/format.h>
#include <sodium.h>

#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/app.h"
#include "base/args.h"
#include "base/secure.h"

namespace zimo {

// The answer when the blocking part could not be run or ended without a result.
inline constexpr std::string_view kVaultWorkFailed = "the vault operation did not finish";

// Moves an argument's text into a buffer that zeroes itself, and zeroes the argument's copy.
inline SecretString take_secret(std::string& text) {
  SecretString secret(text);
  sodium_memzero(text.data(), text.size());
  return secret;
}

inline Result<SecretString> secret_arg(const Args& args, std::string_view key) {
  ZIMO_TRY(text, args.text(key));
  return take_secret(text);
}

// Absent or null: none (the Touch ID path of `unlock`); the empty text is a secret.
inline Result<std::optional<SecretString>> secret_or_null_arg(const Args& args,
                                                              std::string_view key) {
  ZIMO_TRY(text, args.text_or_null(key));
  if (!text)
    return std::optional<SecretString>{};
  return std::optional<SecretString>{take_secret(*text)};
}

// Runs `fn` on the blocking pool and waits for it. `fn` may capture the caller's locals by
// reference: the caller waits until it has finished.
template <class F>
auto run_blocking(App& app, F fn) -> std::expected<std::invoke_result_t<F>, std::string> {
  try {
    return app.runtime.spawn_blocking(std::move(fn)).get();
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("{}: {}", kVaultWorkFailed, e.what()));
  } catch (...) {
    return std::unexpected(std::string(kVaultWorkFailed));
  }
}

}  // namespace zimo
