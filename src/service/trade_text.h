#pragma once
// The texts of a trade confirmation: which ids the service path accepts, the refusals, and
// what the native dialog and the Touch ID prompt say.

#include <expected>
#include <string>
#include <string_view>

#include "service/pending_proposal.h"

namespace zimo {

inline constexpr std::string_view kProposalsPath = "/api/desktop/proposals/";
inline constexpr std::string_view kBadId = "bad id";
inline constexpr std::string_view kUnknownProposal =
    "that proposal isn't one Zimo sent this session — ask her again";
inline constexpr std::string_view kOwnWalletPrefix =
    "this trade signs with your own wallet — finish it in the Marlode on ";
inline constexpr std::string_view kNeedsOverride =
    "the scanner flags this token DANGER — if you really want it, confirm it in the Marlode with "
    "the typed override";
inline constexpr std::string_view kTradeDialogTitle = "Confirm trade";
inline constexpr std::string_view kTradeDialogTail =
    "This sends the order to your quillmarbot wallet right away. Once it's sent it can't be "
    "cancelled; you can sell afterwards.";
inline constexpr std::string_view kTradeCancelLabel = "Cancel";

// 8 to 80 bytes of ASCII letters, digits, "-" and "_": the id as the service path takes it.
std::expected<std::string, std::string> check_proposal_id(std::string_view id);

// The host name of a service origin such as "https://quillmar.trade" (no scheme, port or path).
std::string origin_host(std::string_view origin);

std::string own_wallet_refusal(std::string_view origin);

std::string trade_dialog_message(const PendingProposal& proposal);
std::string_view trade_button_label(const PendingProposal& proposal);
// "confirm a trade: " and the first line of the summary.
std::string trade_touch_id_reason(const PendingProposal& proposal);

}  // namespace zimo
