#pragma once
// A test application for the lock commands: records made at a small Argon2id cost, loaded the
// way start-up loads them, and short ways to look at the lock state and the stored record.

#include <optional>
#include <string>
#include <vector>

#include "fakes.h"
#include "vault_fixture.h"

namespace zimo::test {

inline constexpr const char* kPin = "2580";
inline constexpr const char* kOtherPin = "1357";

// Options of an application on a machine with Touch ID.
inline TestAppOptions with_touch_id() {
  TestAppOptions options;
  options.touch_id = true;
  return options;
}

struct LockApp : TestApp {
  explicit LockApp(TestAppOptions options = {});

  // Stores `vault` in the keychain and loads it: locked, or unlocked with `dek` when given, and
  // with `token` in memory when given.
  void install(const VaultFile& vault, std::optional<Key32> dek = std::nullopt,
               std::optional<std::string> token = std::nullopt);

  // The lock state as a new start of the process reads it from the keychain now.
  void start_again();

  template <class F>
  decltype(auto) lock(F&& fn) {
    return core().vault_state.with(std::forward<F>(fn));
  }

  // The record as stored in the keychain item "vault", read back; none when absent or bad.
  std::optional<VaultFile> stored();
  Attempts attempts();
  bool unlocked();
  bool has_dek();
  std::optional<std::string> token();
  std::vector<Json> lock_events() { return shell.events_named("lock"); }
  // Names of the events sent so far, in order.
  std::vector<std::string> event_names();

  RecordingTasks tasks;
  int& stream_starts = tasks.stream_starts;
  std::vector<std::string>& logouts = tasks.logouts;
};

}  // namespace zimo::test
