#pragma once
// The core's part of start-up: everything the page can observe at its first `status` is settled
// here, before the event loop starts. Main thread.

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
std::expected<std::shared_ptr<Core>, std::string> build_core(
    Platform& platform, const std::string& origin, const HttpClientTestOptions& test = {});

}  // namespace zimo
