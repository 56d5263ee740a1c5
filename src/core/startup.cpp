#include "core/startup.h"

namespace zimo {

std::expected<std::shared_ptr<Core>, std::string> build_core(Platform& platform,
                                                             const std::string& origin,
                                                             const HttpClientTestOptions& test) {
  // 1. The HTTPS client, shared by every request of the process.
  auto client = HttpClient::create(origin, test);
  if (!client)
    return std::unexpected("http client: " + client.error());

  LockState lock;
  lock.last_activity = platform.clock.wall_ms();
  lock.kdf_default = Kdf{65536, 3, 1};
  // Asked once for the life of the process.
  bool bio = platform.biometrics.available();
  return std::make_shared<Core>(std::move(lock), std::move(*client), bio);
}

}  // namespace zimo
