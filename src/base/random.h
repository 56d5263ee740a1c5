#pragma once
// The operating system's random source, for salts, data keys and nonces. Unlike libsodium's
// `randombytes_buf`, which aborts the process when the source fails, a failure here comes back
// as an error, so the operation that asked can end without writing anything.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace zimo {

inline constexpr const char* kRandomFailed = "the system's random source failed";

// Fills `out` completely, or fails with `kRandomFailed`. Any thread.
std::expected<void, std::string> fill_random(std::span<std::uint8_t> out);

// Tests replace the source to make it fail. A source returns false on failure. Not for use
// while other threads draw random bytes.
using RandomSource = bool (*)(std::uint8_t* out, std::size_t len);
RandomSource set_random_source(RandomSource source);  // returns the previous one; null = the OS

}  // namespace zimo
