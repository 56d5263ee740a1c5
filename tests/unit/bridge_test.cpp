/*
 * Tests the bridge between the page's script and the native side. make_invoke_key makes a
 * per-launch key, and bridge_script is the injected script that carries it. read_bridge_message
 * turns a posted JSON value into either a command call or a window request, and wipe_strings
 * zeroes a message's strings after use. A message must carry the exact key and exactly the
 * expected fields. Any other message fails with the same error text, whichever check it missed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/bridge.h"

namespace zimo {
namespace {

// A 64-character key, the same length make_invoke_key produces, so the near misses below differ in
// content or length only.
const SecretString kKey(std::string(64, 'a'));

TEST(Bridge, KeysAreFreshHexEachLaunch) {
  std::set<std::string> seen;
  // Eight keys, each 64 lower-case hex characters; the set holding eight entries afterwards shows
  // that no two repeated.
  for (int i = 0; i < 8; ++i) {
    auto key = make_invoke_key();
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(key->size(), 64u);
    EXPECT_EQ(key->str().find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(key->str());
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(Bridge, ScriptCarriesTheKeyOnceInsideItsClosure) {
  SecretString key = make_invoke_key().value();
  std::string script = bridge_script(key).str();
  // The second search starts one past the first hit, so a second copy of the key anywhere in the
  // script fails the test.
  auto at = script.find(key.str());
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(script.find(key.str(), at + 1), std::string::npos);
  // The script is an arrow-function expression called at once, posts through the zimo WebKit
  // message handler and names "__zimo_emit" as a quoted string.
  EXPECT_TRUE(script.starts_with("(() => {"));
  EXPECT_NE(script.find("window.webkit.messageHandlers.zimo"), std::string::npos);
  EXPECT_NE(script.find("\"__zimo_emit\""), std::string::npos);
}

TEST(Bridge, AcceptsInvokeAndWindowMessagesWithTheKey) {
  // An invoke message is exactly key, cmd as a string and args as an object; args comes back
  // unchanged.
  auto invoke =
      read_bridge_message(Json{{"key", kKey.str()}, {"cmd", "place"}, {"args", {{"x", 1}}}}, kKey);
  ASSERT_TRUE(invoke.has_value());
  auto& call = std::get<InvokeRequest>(*invoke);
  EXPECT_EQ(call.cmd, "place");
  EXPECT_EQ(call.args, (Json{{"x", 1}}));

  // A window message is exactly key and win; "drag" and "focus" are the accepted values.
  auto drag = read_bridge_message(Json{{"key", kKey.str()}, {"win", "drag"}}, kKey);
  ASSERT_TRUE(drag.has_value());
  EXPECT_EQ(std::get<WindowRequest>(*drag), WindowRequest::Drag);
  auto focus = read_bridge_message(Json{{"key", kKey.str()}, {"win", "focus"}}, kKey);
  ASSERT_TRUE(focus.has_value());
  EXPECT_EQ(std::get<WindowRequest>(*focus), WindowRequest::Focus);
}

TEST(Bridge, RefusesEveryOtherMessageAlike) {
  const std::string key = kKey.str();
  const std::string near = std::string(63, 'a') + "b";
  // Each entry breaks one rule: not an object; a key that is missing, off by one character, half
  // length, one too long, empty or not a string; cmd or args of the wrong type or missing; an
  // extra field; an unknown win value; or win mixed with cmd.
  const Json messages[] = {
      Json(),
      Json("place"),
      Json::array({key, "place", Json::object()}),
      Json{{"cmd", "place"}, {"args", Json::object()}},
      Json{{"key", near}, {"cmd", "place"}, {"args", Json::object()}},
      Json{{"key", key.substr(0, 32)}, {"cmd", "place"}, {"args", Json::object()}},
      Json{{"key", key + "a"}, {"cmd", "place"}, {"args", Json::object()}},
      Json{{"key", ""}, {"cmd", "place"}, {"args", Json::object()}},
      Json{{"key", 7}, {"cmd", "place"}, {"args", Json::object()}},
      Json{{"key", key}, {"cmd", 3}, {"args", Json::object()}},
      Json{{"key", key}, {"cmd", "place"}},
      Json{{"key", key}, {"cmd", "place"}, {"args", Json::array()}},
      Json{{"key", key}, {"cmd", "place"}, {"args", nullptr}},
      Json{{"key", key}, {"cmd", "place"}, {"args", Json::object()}, {"extra", 1}},
      Json{{"key", key}, {"win", "close"}},
      Json{{"key", key}, {"win", "drag"}, {"cmd", "place"}},
      Json{{"key", near}, {"win", "drag"}},
  };
  for (const Json& m : messages) {
    auto r = read_bridge_message(m, kKey);
    ASSERT_FALSE(r.has_value()) << m.dump();
    EXPECT_EQ(r.error(), "invoke refused");
  }
  // No key set up at all refuses even a message with an empty key.
  EXPECT_FALSE(read_bridge_message(Json{{"key", ""}, {"win", "drag"}}, SecretString()).has_value());
}

TEST(Bridge, AMessageIsWipedWholeOnceRead) {
  Json message = {{"key", std::string(64, 'k')},
                  {"cmd", "change_secret"},
                  {"args", {{"oldSecret", "a long old passphrase"}, {"list", {"2580", 7, true}}}}};
  // Keeps the string's own buffer pointer and length from inside the JSON before wiping, so the
  // check afterwards reads that memory rather than a fresh string.
  std::string& secret = message["args"]["oldSecret"].get_ref<std::string&>();
  const char* bytes = secret.data();
  const std::size_t held = secret.size();
  wipe_strings(message);
  // Every string at any depth, inside arrays too, is emptied, while numbers and booleans stay;
  // to_compact prints object keys in sorted order.
  EXPECT_EQ(to_compact(message),
            R"({"args":{"list":["",7,true],"oldSecret":""},"cmd":"","key":""})");
  // The very buffer the text was in, not a copy, holds zeros now.
  EXPECT_EQ(std::string(bytes, held), std::string(held, '\0'));
}

}  // namespace
}  // namespace zimo
