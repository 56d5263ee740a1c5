/*
 * Turns the service's list of proposals into PendingProposal records keyed by id. Each element's
 * intent and card are read defensively: a missing or mistyped member becomes "?" or empty text,
 * and every string bound for a dialog passes through dialog_safe first. read_proposal builds the
 * summary and the confirm text from the same sanitised fields, and take_in_proposals merges the
 * results into the caller's map.
 */
#include "service/proposal_intake.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/utf8.h"
#include "service/dialog_text.h"

namespace zimo {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The member `key` when it is a string.
const std::string* text_member(const Json& object, std::string_view key) {
  if (!object.is_object())
    return nullptr;
  auto it = object.find(key);
  // The pointer refers into `object` and is valid only while it lives.
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The member `key` when it is a string, else `fallback`, as it may stand in the confirm dialog.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback,
                    std::size_t max_chars = kDialogFieldChars, CutMark mark = CutMark::Ellipsis) {
  const std::string* text = text_member(object, key);
  return dialog_safe(text ? *text : fallback, max_chars, mark);
}

std::string number_or_mark(const Json& object, std::string_view key) {
  if (object.is_object()) {
    auto it = object.find(key);
    if (it != object.end() && it->is_number())
      return number_text(it->get<double>());
  }
  return "?";
}

// Chains not listed get an empty unit, so a buy size then reads "0.5 " with a trailing space.
std::string unit_of(const Json& intent) {
  const std::string* chain = text_member(intent, "chain");
  if (!chain)
    return "";
  if (*chain == "robinhood")
    return "ETH";
  if (*chain == "elysium")
    return "HYPE";
  if (*chain == "solana")
    return "SOL";
  return "";
}

// Slices of the original bytes, one for each step of next_scalar, so a multi-byte character is
// never split.
std::vector<std::string_view> scalars(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    (void)next_scalar(text, i);
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The first and last four characters around an ellipsis; a short token overlaps itself.
std::string short_token(std::string_view token) {
  // For example, "abcdefghij" gives "abcd…ghij", "abc" gives head 3 and "abc…abc", and an empty
  // token gives "…".
  std::vector<std::string_view> chars = scalars(token);
  std::size_t head = std::min<std::size_t>(4, chars.size());
  std::string out;
  for (std::size_t i = 0; i < head; ++i)
    out += chars[i];
  out += kEllipsis;
  for (std::size_t i = chars.size() - head; i < chars.size(); ++i)
    out += chars[i];
  return out;
}

std::string label_of(const Json& intent) {
  // The symbol is cut to kDialogFieldChars with an ellipsis.
  if (const std::string* symbol = text_member(intent, "symbol"))
    return "$" + dialog_safe(*symbol);
  // Both ends of the whole token, however long: a cut one would end in the cut's mark.
  return short_token(text_or(intent, "token", "?", kDialogUncut));
}

const Json& member_or_null(const Json& object, std::string_view key) {
  // A static null lets the function return a reference for every case without copying.
  static const Json null_value;
  if (!object.is_object())
    return null_value;
  auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

}  // namespace

std::string number_text(double value) {
  // A double in fixed notation needs at most 309 integer digits and 767 fraction digits (the
  // smallest subnormal); shortest round-trip rarely needs more than a few dozen.
  char buffer[1100];
  // Without a precision, to_chars writes the shortest fixed form that round-trips: 0.5 gives "0.5"
  // and 1e20 gives "100000000000000000000".
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc{})
    return "?";
  return std::string(buffer, end);
}

std::string unicode_upper(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  std::string out;
  // The root locale keeps uppercasing free of language-specific rules, so "buy" and "Buy" both
  // become "BUY".
  wide.toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::optional<std::pair<std::string, PendingProposal>> read_proposal(const Json& element) {
  const std::string* id = text_member(element, "id");
  // An element without a string id is dropped entirely.
  if (!id)
    return std::nullopt;
  const Json& intent = member_or_null(element, "intent");
  const Json& card = member_or_null(element, "card");

  std::string side = unicode_upper(text_or(intent, "side", "?"));
  bool is_buy = side == "BUY";
  std::string chain = text_or(intent, "chain", "?");
  std::string label = label_of(intent);
  // A buy reads the amount with the chain's unit, a sell the percentage; a missing number shows as
  // "?".
  std::string size = is_buy ? number_or_mark(intent, "amount") + " " + unit_of(intent)
                            : number_or_mark(intent, "pct") + "% of the position";
  // Unlike the label, the full token is cut to kDialogFieldChars with an ellipsis.
  std::string token = text_or(intent, "token", "?");
  std::string reason = text_or(card, "verdictReason", "", kReasonChars, CutMark::None);

  PendingProposal record;
  record.summary =
      fmt::format("{} {} on {}\nSize: {}\nToken: {}\nWallet: your quillmarbot wallet\nScanner: {}",
                  side, label, chain, size, token, reason);
  record.confirmText =
      is_buy ? fmt::format(
                   "Buy {} with {} on {}, from your quillmarbot wallet.\n\nToken: {}\nScanner: {}",
                   label, size, chain, token, reason)
             : fmt::format(
                   "Sell {} ({}) on {}, from your quillmarbot wallet.\n\nToken: {}\nScanner: {}",
                   size, label, chain, token, reason);
  const Json& override_flag = member_or_null(element, "needsOverride");
  // Only a JSON true sets the flag; a string "true" does not.
  record.needsOverride = override_flag.is_boolean() && override_flag.get<bool>();
  const std::string* via = text_member(intent, "via");
  record.viaBot = via && *via == "bot";
  record.isBuy = is_buy;
  return std::pair{cut_chars(*id, kProposalKeyChars), std::move(record)};
}

void take_in_proposals(ProposalMap& map, const Json& reply) {
  if (!reply.is_object())
    return;
  auto list = reply.find("proposals");
  if (list == reply.end() || !list->is_array())
    return;
  // Checked once before the merge, so a map exactly at the limit is kept and one reply can push it
  // past; the next reply then clears it.
  if (map.size() > kProposalsKept)
    map.clear();
  for (const Json& element : *list) {
    if (auto read = read_proposal(element))
      map.insert_or_assign(std::move(read->first), std::move(read->second));
  }
}

}  // namespace zimo
