#pragma once
// libsodium wants `sodium_init` before its first use; it picks the fastest implementations of
// the primitives. Called at the top of each operation that uses the library; thread-safe and
// cheap after the first call.

#include <sodium.h>

namespace zimo {

inline void sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

}  // namespace zimo
