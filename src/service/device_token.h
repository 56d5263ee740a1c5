#pragma once
// The form of a device token as the service issues it: exactly 46 bytes that begin with a fixed
// 3-character prefix. The linked test, PIN setup and device linking all use this one test.

#include <cstddef>
#include <string_view>

namespace zimo {

inline constexpr std::string_view kDeviceTokenPrefix = "zdt";
inline constexpr std::size_t kDeviceTokenBytes = 46;

inline bool has_device_token_form(std::string_view text) {
  return text.size() == kDeviceTokenBytes && text.starts_with(kDeviceTokenPrefix);
}

}  // namespace zimo
