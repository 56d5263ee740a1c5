/*
 * Turns a chain name and a transaction hash into an explorer URL, and opens it for the open_tx
 * command. explorer_tx_url lower-cases the chain, finds its EXPLORER_LINKS entry and checks the
 * hash against that entry's form before appending it to the prefix.
 */
#include "app/commands/explorer.h"

#include "app/session/guards.h"

#include <algorithm>

namespace zimo {

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Base58 leaves out 0, I, O and l.
bool is_base58(char c) {
  return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O') ||
         (c >= 'a' && c <= 'z' && c != 'l');
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool is_evm_tx_hash(std::string_view hash) {
  return hash.size() == 66 && hash.starts_with("0x") &&
         std::all_of(hash.begin() + 2, hash.end(), is_hex_digit);
}

bool is_solana_tx_hash(std::string_view hash) {
  return hash.size() >= 64 && hash.size() <= 90 && std::all_of(hash.begin(), hash.end(), is_base58);
}

std::optional<std::string> explorer_tx_url(std::string_view chain, std::string_view hash) {
  std::string word = ascii_lower(chain);
  for (const ExplorerLink& link : EXPLORER_LINKS) {
    // The first entry with the chain wins; a hash of the wrong form gives none without trying
    // later entries. Example: "Base" becomes "base", and a 66-byte 0x hash yields the base prefix
    // followed by the hash unchanged.
    if (link.chain != word)
      continue;
    bool ok = link.form == HashForm::Evm ? is_evm_tx_hash(hash) : is_solana_tx_hash(hash);
    if (!ok)
      return std::nullopt;
    return std::string(link.tx_prefix) + std::string(hash);
  }
  return std::nullopt;
}

void register_explorer_commands(CommandTable& table) {
  table.add("open_tx", RunsOn::Main, [](App& app, const Call& call) -> Reply {
    ZIMO_TRY(chain, call.args.text("chain"));
    ZIMO_TRY(hash, call.args.text("hash"));
    // The arguments are read before the lock test, so a malformed call fails the same way whether
    // or not the lock is open; on success the reply is null.
    if (!is_unlocked(app))
      return std::unexpected(std::string("locked"));
    std::optional<std::string> url = explorer_tx_url(chain, hash);
    if (!url)
      return std::unexpected(std::string("no explorer link for that"));
    if (auto opened = app.platform.url_opener.open(*url); !opened)
      return std::unexpected(opened.error());
    return nullptr;
  });
}

}  // namespace zimo
