#pragma once
// The core's part of start-up. `build_core` runs on the main thread before the event loop
// starts; the keychain is read afterwards on a worker (`read_lock_at_start`), so a slow or hung
// keyring never holds the window back.

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "app/core.h"
#include "platform/platform.h"
#include "service/http_client.h"

namespace zimo {

// Builds `Core` for the service at `origin` (fixed when the program is built). Fails with
// "http client: {reason}" when the HTTPS client cannot be built; the shell then exits with 101.
// Only tests pass `test` (their own authority, shorter timeouts).
// Its lock state is `starting_lock_state` until `read_lock_at_start` has run.
std::expected<std::shared_ptr<Core>, std::string> build_core(
    Platform& platform, const std::string& origin, const HttpClientTestOptions& test = {});

// Reads the stored login into `core` (and unlocks with the quick key when its policy does not
// ask at launch), holding the lock state throughout, unless a check has read the record
// meanwhile. Answers whether a device token is in memory. Any thread but the main one.
bool read_lock_at_start(Core& core, Platform& platform);

// How long the page's first `status` waits for the start-up read before it answers without it.
inline constexpr std::chrono::milliseconds kStartReadWait{2000};

}  // namespace zimo
