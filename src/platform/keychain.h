#pragma once
// The system keychain: generic-password items addressed by service and account.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/secure.h"

namespace zimo {

// What a read learnt: the item's secret, no item (none), or an error text when the keychain
// could not answer (unreachable, locked, refused). A keychain that fails is not an empty one:
// treating the two alike would offer to overwrite a login that is only out of reach.
using KeychainRead = std::expected<std::optional<SecretString>, std::string>;

class Keychain {
 public:
  virtual ~Keychain() = default;

  // Blocking: call from the blocking pool or before the event loop starts. Errors: "keychain
  // unavailable" when the keychain cannot be reached, "keychain: {message}" otherwise.
  virtual KeychainRead read(std::string_view service, std::string_view account) = 0;

  // Creates or replaces the item. Errors as for `read`.
  virtual std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                                 std::string_view secret) = 0;

  // Deletes the item; a missing item is no error. Errors as for `read`.
  virtual std::expected<void, std::string> remove(std::string_view service,
                                                  std::string_view account) = 0;
};

}  // namespace zimo
