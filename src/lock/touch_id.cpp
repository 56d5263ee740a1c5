/*
 * Cleans the prompt text and runs one biometric prompt against a deadline. A watchdog thread
 * sleeps on the uptime clock until the deadline or an answer. Both sides race to set `settled`, so
 * only one of them decides: either a timely answer is returned, or the prompt is cancelled and its
 * answer dropped.
 */
#include "lock/touch_id.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "base/utf8.h"

namespace zimo {
namespace {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Unicode White_Space, less the controls already removed.
bool is_white_space(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string clean_touch_id_reason(std::string_view reason) {
  std::string out;
  std::size_t kept = 0;
  bool blank = true;
  // The cap counts kept scalar values, not input bytes, and dropped controls do not count toward
  // it.
  for (std::size_t i = 0; i < reason.size() && kept < kReasonMaxChars;) {
    const char32_t c = next_scalar(reason, i);
    if (is_control(c))
      continue;
    append_utf8(out, c);
    ++kept;
    blank = blank && is_white_space(c);
  }
  // blank stays true for an empty input too, so that case also gets the fallback text.
  return blank ? std::string("unlock Zimo") : out;
}

bool touch_id_available(Biometrics& biometrics) {
  return biometrics.available();
}

TouchIdResult touch_id_prompt(Biometrics& biometrics, Clock& clock, std::string_view reason) {
  if (!touch_id_available(biometrics))
    return TouchIdResult::Failed;
  const std::string text = clean_touch_id_reason(reason);

  // Whoever settles first wins: the answer, or the deadline (which withdraws the prompt).
  std::atomic<bool> settled{false};
  std::atomic<bool> answered{false};
  const std::uint64_t deadline = clock.uptime_ms() + kTouchIdDeadlineMs;
  std::thread watchdog;
  try {
    watchdog = std::thread([&] {
      while (!answered.load()) {
        const std::uint64_t now = clock.uptime_ms();
        if (now >= deadline) {
          if (!settled.exchange(true))
            biometrics.cancel();
          return;
        }
        // The loop reads the clock again after each wake, so an early or spurious wake just sleeps
        // the remainder.
        clock.sleep_for(std::chrono::milliseconds(deadline - now), [&] { return answered.load(); });
      }
    });
  } catch (const std::system_error&) {
    return TouchIdResult::Failed;  // no prompt without its deadline
  }

  TouchIdResult result = TouchIdResult::Failed;
  try {
    result = biometrics.prompt(text);
  } catch (...) {
    // A platform failure is a failed prompt.
  }
  // False when the watchdog already fired, so even a success that arrives after the cancel counts
  // as Failed.
  const bool in_time = !settled.exchange(true);
  answered.store(true);
  clock.wake();
  // Joined before returning, because the thread holds these locals by reference.
  watchdog.join();
  return in_time ? result : TouchIdResult::Failed;
}

}  // namespace zimo
