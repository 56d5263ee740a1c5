#pragma once
// Who the application is: the names and version that the keychain, the configuration directory,
// the window, the tray and the service see.

#include <string_view>

namespace zimo {

inline constexpr std::string_view kProductName = "Zimo";
inline constexpr std::string_view kAppVersion = "0.3.1";
// The bundle identifier: the keychain's service name and the configuration directory's name.
inline constexpr std::string_view kBundleId = "trade.quillmar.zimo";
inline constexpr std::string_view kUserAgent = "ZimoDesktop/0.3.1";

}  // namespace zimo
