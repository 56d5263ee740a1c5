/*
 * A lock failure as one variant: bare tags for most cases, with data only for Wrong, Wait and
 * Message.
 */
#pragma once
// The failure of a lock operation.

#include <cstdint>
#include <string>
#include <variant>

namespace zimo {

struct LockError {
  struct NoVault {};
  struct Locked {};
  struct NeedPin {};
  struct Wrong {
    std::uint32_t tries_left = 0;
    std::uint64_t wait_ms = 0;
  };
  struct Wait {
    std::uint64_t ms = 0;
  };
  struct Wiped {};
  struct Message {
    std::string text;
  };
  std::variant<NoVault, Locked, NeedPin, Wrong, Wait, Wiped, Message> kind;

  // The shorthand for free-text failures such as keychain errors.
  static LockError message(std::string text) { return LockError{Message{std::move(text)}}; }
};

}  // namespace zimo
