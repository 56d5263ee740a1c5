#pragma once
// What `chat` sends to the assistant: the page's recent turns and an optional focus object,
// trimmed so a page can never make one request carry more than a short conversation.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/args.h"
#include "base/json.h"

namespace zimo {

inline constexpr std::string_view kChatPath = "/api/desktop/chat";
inline constexpr std::size_t kChatTurnsSent = 12;
inline constexpr std::size_t kChatTurnChars = 2000;
inline constexpr std::size_t kFocusTokenMaxBytes = 64;

struct ChatTurn {
  std::string role;
  std::string text;
  bool operator==(const ChatTurn&) const = default;
};

// The argument `key` as a list of turns: each an object with string `role` and `text` (other
// keys ignored) or a two-element array [role, text]. Fails with the bridge's argument text.
Result<std::vector<ChatTurn>> read_chat_turns(const Args& args, std::string_view key);

// The `messages` array: the last 12 turns, then only roles "user" and "assistant", each text
// cut to 2000 characters.
Json chat_history_json(const std::vector<ChatTurn>& turns);

// The focus object as sent: whole when it is an object whose `token` is a string of at most
// 64 bytes, else null.
Json chat_focus(const Json& focus);

// The one line the core logs: a count of the calls made to the assistant since launch.
std::string ai_call_line(std::uint64_t n);

}  // namespace zimo
