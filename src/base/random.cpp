/*
 * Fills buffers from getrandom, or from a source a test installs through an atomic pointer; a null
 * pointer means the operating system.
 */
#include "base/random.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

namespace zimo {
namespace {

bool os_random(std::uint8_t* out, std::size_t len) {
  std::size_t done = 0;
  // getrandom may return fewer bytes than asked or be interrupted; EINTR retries, any other error
  // fails.
  while (done < len) {
    ssize_t n = getrandom(out + done, len - done, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::atomic<RandomSource> g_source{nullptr};

}  // namespace

std::expected<void, std::string> fill_random(std::span<std::uint8_t> out) {
  RandomSource source = g_source.load();
  if (!(source ? source : os_random)(out.data(), out.size()))
    return std::unexpected(kRandomFailed);
  return {};
}

RandomSource set_random_source(RandomSource source) {
  return g_source.exchange(source);
}

}  // namespace zimo
