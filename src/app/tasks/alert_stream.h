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

namespace zimo {

inline constexpr std::chrono::milliseconds kStreamTimeout{75'000};
inline constexpr std::uint32_t kFirstBackoffS = 5;
inline constexpr std::uint32_t kMaxBackoffS = 120;
inline constexpr std::chrono::seconds kPausedStep{5};
inline constexpr std::chrono::seconds kNoStreamWait{300};
// A connection that ends sooner than this without a single block counts as a failed one.
inline constexpr std::uint64_t kQuickEndMs = 5'000;
inline constexpr std::string_view kRedactedBody = "Unlock Zimo for the details.";

// Moves `stream_gen` on (the task running now ends at its next check) and starts a new task.
void start_alert_stream(App& app);

// The body of one stream task. Ends when `stream_gen` is no longer `gen`, when no device token
// is in memory before it connects, or when the service rejects the token (401).
void alert_stream(App& app, std::uint64_t gen);

// Sends "conn" {ok, retryS}: every failure, but a success only as a recovery after a failure.
void emit_conn(App& app, bool ok, std::uint32_t retry_s);

// "/api/desktop/alerts?since={}&calls={}&idle={}"
std::string alert_path(std::uint64_t since, bool calls, bool idle);

// The fixed title of an alert of `kind` (any JSON; a kind that is not a known string gets the
// general title).
std::string_view alert_title(const Json& kind);

// What the page and the notification get of an alert while its details are hidden.
Json redact_alert(const Json& data);

// One alert as received: redacted unless the lock state shows details, notified while window
// `main` exists and is hidden, then sent to the page as "alert".
void deliver_alert(App& app, const Json& data);

}  // namespace zimo
