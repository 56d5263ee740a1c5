#pragma once
// Explorer links: a transaction's page on the block explorer of its chain, opened in the
// user's browser by `open_tx`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatcher.h"

namespace zimo {

enum class HashForm { Evm, Solana };

struct ExplorerLink {
  std::string_view chain;      // compared after ASCII lower-casing
  std::string_view tx_prefix;  // secure origin + "/tx/"
  HashForm form;
};

inline constexpr std::array<ExplorerLink, 8> EXPLORER_LINKS{{
    {"rh", "https://robinhoodchain.blockscout.com/tx/", HashForm::Evm},
    {"robinhood", "https://robinhoodchain.blockscout.com/tx/", HashForm::Evm},
    {"robinhood chain", "https://robinhoodchain.blockscout.com/tx/", HashForm::Evm},
    {"sol", "https://explorer.solana.com/tx/", HashForm::Solana},
    {"solana", "https://explorer.solana.com/tx/", HashForm::Solana},
    {"eth", "https://etherscan.io/tx/", HashForm::Evm},
    {"ethereum", "https://etherscan.io/tx/", HashForm::Evm},
    {"base", "https://basescan.org/tx/", HashForm::Evm},
}};

// "0x" (lower-case x) and 64 hexadecimal digits of either case: 66 bytes exactly.
bool is_evm_tx_hash(std::string_view hash);
// 64 to 90 base58 characters.
bool is_solana_tx_hash(std::string_view hash);

// The transaction page for `hash` on the explorer of `chain`; none when the chain is not in
// the table or the hash is not of that explorer's form. No trimming, no change of the hash.
std::optional<std::string> explorer_tx_url(std::string_view chain, std::string_view hash);

void register_explorer_commands(CommandTable& table);

}  // namespace zimo
