#pragma once
// Token addresses: which text counts as an EVM or a Solana address.

#include <optional>
#include <string>
#include <string_view>

namespace zimo {

enum class AddressKind { Evm, Solana };

struct ClipboardHit {
  AddressKind kind;
  std::string address;  // the recognised text, trimmed
  bool operator==(const ClipboardHit&) const = default;
};

// "evm" or "solana", as the kind crosses to the page.
std::string_view address_kind_name(AddressKind kind);

// Whether any character is an ASCII capital letter A to Z.
bool has_ascii_upper(std::string_view text);

// Trims Unicode white space at both ends, then recognises "0x" + 40 hexadecimal digits as
// "evm", or 32 to 44 base58 characters with at least one digit, one lower-case and one
// capital letter as "solana". Text over 64 bytes after trimming, or with white space inside,
// is no address. Any thread.
std::optional<ClipboardHit> classify_address(std::string_view text);

}  // namespace zimo
