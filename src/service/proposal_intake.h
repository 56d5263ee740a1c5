#pragma once
// Taking in the trade proposals of an assistant reply. What the user later confirms in the
// native dialog is built here, by the core, from the reply; the page never supplies it.
//
// Threads: any. `take_in_proposals` works on a map whose lock the caller holds.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/json.h"
#include "service/pending_proposal.h"

namespace zimo {

using ProposalMap = std::unordered_map<std::string, PendingProposal>;

// A map holding more than this many entries is emptied before a reply's proposals go in.
inline constexpr std::size_t kProposalsKept = 50;
inline constexpr std::size_t kProposalKeyChars = 80;
inline constexpr std::size_t kReasonChars = 120;

// A JSON number as a double, in the shortest decimal form that reads back to the same double
// and never in exponent form: 2, 0.25, 1e21 as 1 and 21 zeros.
std::string number_text(double value);

// Upper case by the Unicode rules, locale-independent.
std::string unicode_upper(std::string_view text);

// The record and its key for one element of `proposals`; none unless the element is an object
// with a string `id`.
std::optional<std::pair<std::string, PendingProposal>> read_proposal(const Json& element);

// When `reply` is an object whose `proposals` is an array: empties an over-full map once, then
// puts each well-formed proposal in, a later one replacing an earlier one under the same key.
// Any other reply leaves the map as it is.
void take_in_proposals(ProposalMap& map, const Json& reply);

}  // namespace zimo
