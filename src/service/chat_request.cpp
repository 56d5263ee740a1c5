/*
 * Reads the page's chat turns from a bridge argument and shapes what the assistant request
 * carries. `read_chat_turns` checks each list entry through `read_turn`. `chat_history_json` keeps
 * the recent user and assistant turns with their text cut. `chat_focus` passes a focus object on
 * only when its `token` is a short string.
 */
#include "service/chat_request.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace zimo {

namespace {

constexpr std::string_view kTurnRecord = "struct ChatTurn";

// Names the JSON type that was found and the one that was wanted, in the bridge's argument error
// wording.
std::string type_message(const Json& got, std::string_view want) {
  return fmt::format("invalid type: {}, expected {}", got.type_name(), want);
}

Result<std::string> turn_text(const Args& args, std::string_view key, const Json& turn,
                              std::string_view field) {
  auto it = turn.find(field);
  if (it == turn.end())
    return std::unexpected(args.invalid(key, fmt::format("missing field `{}`", field)));
  if (!it->is_string())
    return std::unexpected(args.invalid(key, type_message(*it, "a string")));
  return it->get<std::string>();
}

Result<ChatTurn> read_turn(const Args& args, std::string_view key, const Json& turn) {
  // The array form must hold exactly two strings, taken as role then text; the object form needs
  // string `role` and `text` members and ignores any others.
  if (turn.is_array()) {
    if (turn.size() != 2)
      return std::unexpected(args.invalid(
          key,
          fmt::format("invalid length {}, expected {} with 2 elements", turn.size(), kTurnRecord)));
    for (const Json& part : turn)
      if (!part.is_string())
        return std::unexpected(args.invalid(key, type_message(part, "a string")));
    return ChatTurn{turn[0].get<std::string>(), turn[1].get<std::string>()};
  }
  if (!turn.is_object())
    return std::unexpected(args.invalid(key, type_message(turn, kTurnRecord)));
  ZIMO_TRY(role, turn_text(args, key, turn, "role"));
  ZIMO_TRY(text, turn_text(args, key, turn, "text"));
  return ChatTurn{std::move(role), std::move(text)};
}

}  // namespace

// Every failure is reported under the argument `key`, not under the position of the bad turn.
Result<std::vector<ChatTurn>> read_chat_turns(const Args& args, std::string_view key) {
  ZIMO_TRY(list, args.value(key));
  if (!list.is_array())
    return std::unexpected(args.invalid(key, type_message(list, "a sequence")));
  std::vector<ChatTurn> turns;
  turns.reserve(list.size());
  for (const Json& turn : list) {
    ZIMO_TRY(read, read_turn(args, key, turn));
    turns.push_back(std::move(read));
  }
  return turns;
}

Json chat_history_json(const std::vector<ChatTurn>& turns) {
  Json messages = Json::array();
  // Keeps the last 12 turns before filtering by role. With 20 turns, first = 8 and turns 8 to 19
  // are considered. Any other role among them is dropped, so fewer than 12 may be sent.
  std::size_t first = turns.size() > kChatTurnsSent ? turns.size() - kChatTurnsSent : 0;
  for (std::size_t i = first; i < turns.size(); ++i) {
    const ChatTurn& turn = turns[i];
    if (turn.role != "user" && turn.role != "assistant")
      continue;
    messages.push_back(Json{{"role", turn.role}, {"text", cut_chars(turn.text, kChatTurnChars)}});
  }
  return messages;
}

Json chat_focus(const Json& focus) {
  if (!focus.is_object())
    return nullptr;
  auto token = focus.find("token");
  if (token == focus.end() || !token->is_string())
    return nullptr;
  // The token limit is counted in bytes; the object is returned whole, other members included,
  // with no further checks.
  if (token->get_ref<const std::string&>().size() > kFocusTokenMaxBytes)
    return nullptr;
  return focus;
}

std::string ai_call_line(std::uint64_t n) {
  return fmt::format("[zimo] AI call #{} this session (desktop chat → agent)\n", n);
}

}  // namespace zimo
