#pragma once
// `unlock` {secret: text or null}: with the secret, or with Touch ID when it is null. Task.

#include <string_view>

#include "app/dispatcher.h"

namespace zimo {

inline constexpr std::string_view kTouchIdFailed = "Touch ID didn't unlock — use your PIN";

Reply unlock(App& app, const Call& call);

}  // namespace zimo
