#include "core/startup.h"

#include "lock/launch.h"
#include "lock/touch_id.h"

namespace zimo {

std::shared_ptr<Core> build_core(Platform& platform) {
  LockState lock = load_lock_state(platform.keychain, platform.clock.wall_ms());
  // Asked once for the life of the process.
  bool bio = touch_id_available(platform.biometrics);
  return std::make_shared<Core>(std::move(lock), bio);
}

}  // namespace zimo
