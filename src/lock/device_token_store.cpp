#include "lock/device_token_store.h"

#include <optional>
#include <utility>

#include "lock/device_token.h"
#include "lock/sealed_value.h"
#include "lock/vault_store.h"

namespace zimo {

std::expected<void, std::string> store_device_token(Keychain& keychain, LockState& state,
                                                    const SecretString& token, const Key32& dek) {
  if (!is_device_token(token.view()))
    return std::unexpected(std::string("bad token"));
  if (!state.vault)
    return std::unexpected(std::string("set a PIN first"));
  auto sealed = seal(dek, token.view(), kTokenLabel);
  if (!sealed)
    return std::unexpected(sealed.error());
  std::optional<std::string> previous = std::exchange(state.vault->tok, std::move(*sealed));
  if (auto saved = save_vault(keychain, state); !saved) {
    // The keychain keeps the old record, so memory does too: a record that no longer matches
    // the stored one would make every later vault write and check go wrong.
    state.vault->tok = std::move(previous);
    return std::unexpected(saved.error());
  }
  state.token = token;  // a token held before is zeroed by the assignment
  return {};
}

}  // namespace zimo
