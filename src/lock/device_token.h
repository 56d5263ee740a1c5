#pragma once
// The form of a device token issued by the service: exactly 46 bytes beginning with a fixed
// 3-character prefix. A stored or decrypted text of another form is never taken for a token.

#include <cstddef>
#include <string_view>

namespace zimo {

inline constexpr std::string_view kDeviceTokenPrefix = "zdt";
inline constexpr std::size_t kDeviceTokenBytes = 46;

inline bool is_device_token(std::string_view text) {
  return text.size() == kDeviceTokenBytes && text.starts_with(kDeviceTokenPrefix);
}

}  // namespace zimo
