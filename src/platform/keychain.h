#pragma once
// The system keychain: generic-password items addressed by service and account.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/secure.h"

namespace zimo {

class Keychain {
 public:
  virtual ~Keychain() = default;

  // The item's secret as text; none when it is missing or on any failure. Blocking: call from
  // the blocking pool or before the event loop starts.
  virtual std::optional<SecretString> read(std::string_view service, std::string_view account) = 0;

  // Creates or replaces the item. Errors: "keychain unavailable" when the keychain cannot be
  // reached, "keychain: {message}" when it refuses the write.
  virtual std::expected<void, std::string> write(std::string_view service, std::string_view account,
                                                 std::string_view secret) = 0;

  // Deletes the item; a missing item and every failure are ignored.
  virtual void remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace zimo
