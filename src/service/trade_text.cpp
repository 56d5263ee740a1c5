/*
 * Builds the texts of a trade confirmation. It checks a proposal id's length and characters,
 * reduces a service origin to its bare host for the own-wallet refusal, and derives the dialog
 * message, the button label and the Touch ID reason from a PendingProposal's confirmText, isBuy
 * and summary.
 */
#include "service/trade_text.h"

namespace zimo {

std::expected<std::string, std::string> check_proposal_id(std::string_view id) {
  auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  // Both bounds are inclusive. Too short, too long and a bad character all return the same kBadId
  // text.
  if (id.size() < 8 || id.size() > 80)
    return std::unexpected(std::string(kBadId));
  for (char c : id)
    if (!allowed(c))
      return std::unexpected(std::string(kBadId));
  return std::string(id);
}

std::string origin_host(std::string_view origin) {
  std::string_view host = origin;
  // Without "://", the whole text is taken as host and what follows it.
  if (auto scheme = host.find("://"); scheme != std::string_view::npos)
    host.remove_prefix(scheme + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  if (auto at = host.rfind('@'); at != std::string_view::npos)
    host.remove_prefix(at + 1);
  if (host.starts_with('[')) {
    // An IPv6 literal keeps its brackets, as a browser shows it; only a port follows them.
    auto close = host.find(']');
    // Without a closing bracket, the text is returned uncut.
    return std::string(close == std::string_view::npos ? host : host.substr(0, close + 1));
  }
  // Cutting at the first colon drops the port, so "host:8443" becomes "host".
  return std::string(host.substr(0, host.find(':')));
}

std::string own_wallet_refusal(std::string_view origin) {
  return std::string(kOwnWalletPrefix) + origin_host(origin);
}

std::string trade_dialog_message(const PendingProposal& proposal) {
  return proposal.confirmText + "\n\n" + std::string(kTradeDialogTail);
}

std::string_view trade_button_label(const PendingProposal& proposal) {
  return proposal.isBuy ? "Buy now" : "Sell now";
}

std::string trade_touch_id_reason(const PendingProposal& proposal) {
  std::string_view first = proposal.summary;
  first = first.substr(0, first.find('\n'));
  // An empty summary reads "confirm a trade: a trade". The summary "Buy X\nat 2" gives "confirm a
  // trade: Buy X".
  return "confirm a trade: " + std::string(proposal.summary.empty() ? "a trade" : first);
}

}  // namespace zimo
