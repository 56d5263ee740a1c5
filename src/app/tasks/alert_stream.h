#pragma once
// The alert stream: one task keeps a server-sent-event stream from the service open while the
// device token is in memory, and turns each alert into the "alert" event for the page and, while
// window `main` is hidden, a system notification. It reports its connection with "conn".
//
// Threads: `start_alert_stream` from any thread (it spawns the task and returns at once); the
// task itself runs on a worker of the runtime and reaches the main thread only to ask whether
// window `main` is visible. No lock of `Core` is held while it waits for the network or sleeps.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "base/json.h"
#include "service/alerts.h"

namespace zimo {

inline constexpr std::chrono::milliseconds kStreamTimeout{75'000};
inline constexpr std::uint32_t kFirstBackoffS = 5;
inline constexpr std::uint32_t kMaxBackoffS = 120;
inline constexpr std::chrono::seconds kPausedStep{5};
inline constexpr std::chrono::seconds kNoStreamWait{300};
// A connection that ends within this time of its opening (on the uptime clock) without one
// complete block of any kind is not followed at once: a quiet wait (no "conn" event)
// of its own comes first, doubling from kFirstBackoffS up to kMaxBackoffS, and back to the start
// after any longer or block-bearing connection. It is no failure: the failure back-off was reset
// when it opened.
inline constexpr std::uint64_t kQuickEndMs = 5'000;

// Moves `stream_gen` on (the task running now ends at its next check) and starts a new task.
void start_alert_stream(App& app);

// The body of one stream task. Ends when `stream_gen` is no longer `gen`, when no device token
// is in memory before it connects, or when the service rejects the token (401).
void alert_stream(App& app, std::uint64_t gen);

// Sends "conn" {ok, retryS}: every failure, but a success only as a recovery after a failure.
void emit_conn(App& app, bool ok, std::uint32_t retry_s);

// One alert as received: redacted unless the lock state shows details, notified while window
// `main` exists and is hidden, then sent to the page as "alert".
void deliver_alert(App& app, const Json& data);

}  // namespace zimo
