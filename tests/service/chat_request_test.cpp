/*
 * Tests the chat request helpers. chat_history_json keeps the last twelve turns, drops those with
 * roles such as system, tool or User, and cuts each text to 2000 characters. read_chat_turns
 * accepts each turn as an object or a two-element array, and prefixes every error with the
 * argument and command names. chat_focus passes on a focus object only when it has a string token
 * of at most 64 bytes. ai_call_line formats the per-session counter line.
 */
#include <gtest/gtest.h>

#include "service/chat_request.h"

namespace zimo {
namespace {

Json turn(std::string_view role, std::string_view text) {
  return Json{{"role", role}, {"text", text}};
}

// Turns 3 to 14 are the last twelve, and dropping 5, 9 and 14 leaves nine: the first sent is turn
// 3 and the last is turn 13. If roles were filtered before the count cut, eleven turns would
// remain and the first sent would be turn 1.
TEST(ChatHistory, LastTwelveThenRoles) {
  // 15 turns; of the last 12, three have a role that is not sent, one of them "User".
  std::vector<ChatTurn> turns;
  for (int i = 0; i < 15; ++i)
    turns.push_back({i % 2 ? "assistant" : "user", std::to_string(i)});
  turns[5].role = "system";
  turns[9].role = "User";
  turns[14].role = "tool";
  turns[0].role = "system";  // outside the last 12: its role changes nothing
  Json sent = chat_history_json(turns);
  ASSERT_EQ(sent.size(), 9u);
  EXPECT_EQ(sent.front(), turn("assistant", "3"));
  EXPECT_EQ(sent.back(), turn("assistant", "13"));
  EXPECT_EQ(chat_history_json({}), Json::array());
}

TEST(ChatHistory, TextsAreCutByCharacters) {
  std::string ascii(2500, 'a');
  // "é" is two bytes: 2001 of them must keep 2000 whole characters, not 2000 bytes.
  std::string accents;
  for (int i = 0; i < 2001; ++i)
    accents += "\xC3\xA9";
  Json sent = chat_history_json({{"user", ascii}, {"assistant", accents}, {"user", "short"}});
  EXPECT_EQ(sent[0]["text"], std::string(2000, 'a'));
  // 2001 two-byte characters cut to 2000 characters gives 4000 bytes; a cut at 2000 bytes would
  // give only 1000 characters.
  EXPECT_EQ(sent[1]["text"].get<std::string>().size(), 4000u);
  EXPECT_EQ(sent[2]["text"], "short");
}

TEST(ChatHistory, ReadsObjectsAndPairs) {
  Json args = {{"messages",
                {turn("user", "hi"), Json::array({"assistant", "hey"}),
                 Json{{"role", "user"}, {"text", "x"}, {"extra", 1}}}}};
  auto turns = read_chat_turns(Args("chat", args), "messages");
  ASSERT_TRUE(turns) << turns.error();
  EXPECT_EQ(*turns, (std::vector<ChatTurn>{{"user", "hi"}, {"assistant", "hey"}, {"user", "x"}}));

  struct Case {
    Json messages;
    std::string says;
  };
  const std::vector<Case> refused = {
      {"hi", "expected a sequence"},
      {Json::array({42}), "expected struct ChatTurn"},
      {Json::array({Json::array({"user"})}), "expected struct ChatTurn with 2 elements"},
      {Json::array({Json::array({"user", 1})}), "expected a string"},
      {Json::array({Json{{"role", "user"}}}), "missing field `text`"},
      {Json::array({Json{{"text", "hi"}}}), "missing field `role`"},
      {Json::array({Json{{"role", nullptr}, {"text", "hi"}}}), "expected a string"},
  };
  // Each refusal must begin with the fixed prefix naming the argument and the command, then
  // contain the specific reason.
  for (const Case& c : refused) {
    Json bad = {{"messages", c.messages}};
    auto read = read_chat_turns(Args("chat", bad), "messages");
    ASSERT_FALSE(read) << c.messages;
    EXPECT_TRUE(read.error().starts_with("invalid args `messages` for command `chat`: "))
        << read.error();
    EXPECT_NE(read.error().find(c.says), std::string::npos) << read.error();
  }
  // A missing messages key is refused rather than read as an empty list.
  EXPECT_FALSE(read_chat_turns(Args("chat", Json::object()), "messages"));
}

// The token limit counts bytes. 64 ASCII bytes and 21 three-byte euro signs (63 bytes) pass; 65
// bytes and 22 euro signs (66 bytes) do not. An accepted object is sent whole, extra keys
// included, and anything else becomes null.
TEST(ChatFocus, OnlyAnObjectWithAShortStringToken) {
  auto euros = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += "\xE2\x82\xAC";
    return s;
  };
  std::string t64(64, 'a');
  Json accepted = {{"token", t64}, {"chain", "base"}};
  struct Case {
    Json focus;
    Json sent;
  };
  const std::vector<Case> cases = {
      {accepted, accepted},
      {Json{{"token", ""}}, Json{{"token", ""}}},
      {Json{{"token", t64 + "a"}}, nullptr},
      {Json{{"token", euros(22)}}, nullptr},  // 22 characters, but 66 bytes
      {Json{{"token", euros(21)}}, Json{{"token", euros(21)}}},
      {Json{{"token", 5}}, nullptr},
      {Json{{"chain", "base"}}, nullptr},
      {Json::array({Json{{"token", "a"}}}), nullptr},
      {nullptr, nullptr},
      {"0xabc", nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chat_focus(c.focus), c.sent) << c.focus;
}

TEST(ChatLog, TheOneLine) {
  // The counter value is printed as given after "#", and the line ends with a newline.
  EXPECT_EQ(ai_call_line(7), "[zimo] AI call #7 this session (desktop chat → agent)\n");
}

}  // namespace
}  // namespace zimo
