#pragma once
// `Core`: the one shared state of the process. Built once at start-up, held through shared
// references by every command, handler, thread and task, and never freed while the process runs.
//
// Each member with a lock of its own is a `Guarded<T>` (the lock state a `LockCell`, which also
// keeps a copy the main thread reads without waiting); counters and flags are atomics. No code
// holds two member locks at once, and none is held across a network wait, a prompt or a dialog.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/prefs.h"
#include "base/guarded.h"
#include "lock/lock_cell.h"
#include "lock/lock_state.h"
#include "service/http_client.h"
#include "service/pending_proposal.h"
#include "service/wallet_session.h"

namespace zimo {

// A hit rectangle in the window's logical points: x, y, w, h.
using HitRect = std::array<double, 4>;

struct Core {
  Core(LockState lock, std::shared_ptr<HttpClient> http, bool bio)
      : vault_state(std::move(lock)), client(std::move(http)), bio_available(bio) {}

  Guarded<std::unordered_map<std::string, PendingProposal>> proposals;
  Guarded<std::unordered_map<std::string, std::string>> bridge_quotes;
  LockCell vault_state;
  Guarded<Prefs> prefs;
  Guarded<std::optional<std::string>> pending_link;
  std::atomic<std::uint64_t> stream_gen{0};
  std::atomic<std::uint64_t> link_gen{0};
  Guarded<std::string> last_clip;
  Guarded<std::optional<std::vector<HitRect>>> click_rects;
  Guarded<std::optional<WalletSession>> wallet_session;
  std::atomic<std::uint64_t> ai_calls{0};
  // The one HTTPS client; set at start-up, never replaced, never null.
  const std::shared_ptr<HttpClient> client;
  std::atomic<bool> paused{false};
  std::atomic<bool> stream_ok{true};
  // A status was answered before the start-up read of the keychain was done, so the page hears
  // "lock" once it is.
  std::atomic<bool> told_before_start_read{false};
  // Only the first status waits for the start-up read.
  std::atomic<bool> status_asked{false};
  // Moved on by whatever ends the wallet or the login (a close, a lock, an unlink or a wipe) and
  // by each `wallet_open` as it begins; an open adopts its step-up session only when it has not
  // moved since.
  std::atomic<std::uint64_t> wallet_gen{0};
  const bool bio_available;
};

}  // namespace zimo
