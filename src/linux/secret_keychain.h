#pragma once
// The keychain on Linux: generic passwords in the Secret Service (gnome-keyring, KWallet) over
// the session bus, found by the attributes `service` and `account`.
//
// Threads: every call blocks on D-Bus (and may wait for the service to unlock its collection),
// so call from the blocking pool, or on the main thread before the event loop starts.

#include "platform/keychain.h"

namespace zimo {

class SecretKeychain final : public Keychain {
 public:
  KeychainRead read(std::string_view service, std::string_view account) override;
  std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                         std::string_view secret) override;
  std::expected<void, std::string> remove(std::string_view service,
                                          std::string_view account) override;
};

}  // namespace zimo
