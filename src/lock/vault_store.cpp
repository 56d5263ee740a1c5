#include "lock/vault_store.h"

#include <nlohmann/json.hpp>

#include "lock/keychain_items.h"

namespace zimo {

std::string vault_to_json(const VaultFile& vault) {
  // Insertion order, not sorted: the record's key order is part of its stored form.
  using Ordered = nlohmann::ordered_json;
  const Policy& p = vault.policy;
  Ordered policy = {{"onLaunch", p.onLaunch},   {"everyTrade", p.everyTrade},
                    {"idleMin", p.idleMin},     {"onSleep", p.onSleep},
                    {"gateViews", p.gateViews}, {"hideDetails", p.hideDetails},
                    {"touchId", p.touchId}};
  Ordered record;
  record["v"] = vault.v;
  record["kind"] = vault.kind == SecretKind::Pass ? "pass" : "pin";
  record["salt"] = vault.salt;
  record["kdf"] = Ordered{{"m", vault.kdf.m}, {"t", vault.kdf.t}, {"p", vault.kdf.p}};
  record["wdek"] = vault.wdek;
  record["tok"] = vault.tok ? Ordered(*vault.tok) : Ordered(nullptr);
  record["policy"] = std::move(policy);
  record["mac"] = vault.mac;
  record["attempts"] = Ordered{{"fails", vault.attempts.fails}, {"until", vault.attempts.until}};
  return record.dump(-1, ' ', false, Ordered::error_handler_t::replace);
}

std::expected<void, std::string> save_vault(Keychain& keychain, const LockState& state) {
  if (!state.vault)
    return {};
  SecretString text(vault_to_json(*state.vault));
  return keychain_write(keychain, KeychainItem::Vault, text.view());
}

}  // namespace zimo
