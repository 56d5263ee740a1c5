#include "core/startup.h"

namespace zimo {

std::shared_ptr<Core> build_core(Platform& platform) {
  LockState lock;
  lock.last_activity = platform.clock.wall_ms();
  lock.kdf_default = Kdf{65536, 3, 1};
  // Asked once for the life of the process.
  bool bio = platform.biometrics.available();
  return std::make_shared<Core>(std::move(lock), bio);
}

}  // namespace zimo
