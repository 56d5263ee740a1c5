#pragma once
// The form of a device token issued by the service: exactly 46 bytes of UTF-8 beginning with a
// fixed 3-character prefix. A stored or decrypted text of another form is never taken for a
// token.

#include <cstddef>
#include <string_view>

#include "base/utf8.h"

namespace zimo {

inline constexpr std::string_view kDeviceTokenPrefix = "zdt";
inline constexpr std::size_t kDeviceTokenBytes = 46;

// UTF-8 too: bytes that are not text would be sealed into the record and then refused at every
// unlock as "bad token", with the plain item already gone.
inline bool is_device_token(std::string_view text) {
  return text.size() == kDeviceTokenBytes && text.starts_with(kDeviceTokenPrefix) &&
         utf8_valid(text);
}

}  // namespace zimo
