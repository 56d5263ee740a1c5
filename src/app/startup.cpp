#include "app/startup.h"

#include "lock/launch.h"
#include "lock/touch_id.h"

namespace zimo {

std::expected<std::shared_ptr<Core>, std::string> build_core(Platform& platform,
                                                             const std::string& origin,
                                                             const HttpClientTestOptions& test) {
  // The HTTPS client, shared by every request of the process.
  auto client = HttpClient::create(origin, test);
  if (!client)
    return std::unexpected("http client: " + client.error());
  LockState lock = starting_lock_state(platform.clock.wall_ms());
  // Asked once for the life of the process.
  bool bio = touch_id_available(platform.biometrics);
  return std::make_shared<Core>(std::move(lock), std::move(*client), bio);
}

bool read_lock_at_start(Core& core, Platform& platform) {
  return core.vault_state.with([&](LockState& state) {
    if (state.starting)
      state = load_lock_state(platform.keychain, platform.clock.wall_ms());
    return state.token.has_value();
  });
}

}  // namespace zimo
