/*
 * Checks the vault record's JSON writer and reader. vault_to_json must produce one exact compact
 * text in a fixed key order. vault_from_json must read that text, a reordered object with unknown
 * keys, and a nine-element array form all as the same VaultFile, and must refuse anything
 * malformed. The sample() record and its matching text kRecord are the shared reference. Most
 * variants are made by replacing one substring of kRecord, so each differs from a readable record
 * in exactly one place. The policy, kind, kdf and attempts part readers are also run directly,
 * including on Json values built in code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strict_json.h"
#include "lock/vault_json.h"

namespace zimo {
namespace {

// These base64 texts are used by sample() and also spelled out inside kRecord, so changing one
// means editing the literal record text as well.
const std::string kSalt = "c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=";
const std::string kWdek = "d2Rlaw==";
const std::string kTok = "dG9r";
const std::string kMac = "bWFj";

// With with_tok false, tok stays unset. The writer emits an unset tok as "tok":null, and the
// reader maps both null and a missing key back to unset.
VaultFile sample(bool with_tok) {
  VaultFile v;
  v.v = 1;
  v.kind = SecretKind::Pass;
  v.salt = kSalt;
  v.kdf = Kdf{65536, 3, 1};
  v.wdek = kWdek;
  if (with_tok)
    v.tok = kTok;
  // Positional order is onLaunch, everyTrade, idleMin, onSleep, gateViews, hideDetails, touchId,
  // which matches the order of the policy object in kRecord.
  v.policy = Policy{false, true, 30, false, true, false, true};
  v.mac = kMac;
  // fails 4 and until 1700000030000 are the same pair that kRecord spells out as its attempts
  // object.
  v.attempts = Attempts{4, 1'700'000'030'000};
  return v;
}

// The record's text in the fixed key order; tests build variants of it by substitution.
const std::string kRecord =
    R"({"v":1,"kind":"pass","salt":"c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=",)"
    R"("kdf":{"m":65536,"t":3,"p":1},"wdek":"d2Rlaw==","tok":"dG9r",)"
    R"("policy":{"onLaunch":false,"everyTrade":true,"idleMin":30,"onSleep":false,)"
    R"("gateViews":true,"hideDetails":false,"touchId":true},"mac":"bWFj",)"
    R"("attempts":{"fails":4,"until":1700000030000}})";

// Only the first occurrence of `from` is replaced. A pattern that does not occur is reported with
// its text, so a stale pattern shows up by name.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The written sample must equal kRecord byte for byte. The text written and read back must give an
// equal VaultFile both with and without a tok.
TEST(VaultJson, WritesTheExactCompactRecordAndReadsItBack) {
  EXPECT_EQ(vault_to_json(sample(true)), kRecord);
  for (bool with_tok : {true, false}) {
    auto back = vault_from_json(vault_to_json(sample(with_tok)));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, sample(with_tok));
  }
  // A new record begins with the version and ends with two zero attempts.
  VaultFile fresh = sample(false);
  // Attempts{} gives zero fails and zero until. The writer still spells out both zeros rather than
  // omitting the object.
  fresh.attempts = Attempts{};
  std::string text = vault_to_json(fresh);
  EXPECT_TRUE(text.starts_with(R"({"v":1,)"));
  EXPECT_TRUE(text.ends_with(R"("attempts":{"fails":0,"until":0}})"));
  // An unset tok is written as an explicit null key, not dropped from the record.
  EXPECT_NE(text.find(R"("tok":null)"), std::string::npos);
}

// The Policy{} defaults are onLaunch, everyTrade, onSleep and hideDetails true, idleMin 15, and
// gateViews and touchId false. The second case checks that idleMin at the 32-bit maximum
// 4294967295 is written in full.
TEST(VaultJson, PolicyTextIsByteExact) {
  EXPECT_EQ(policy_to_json(Policy{}),
            R"({"onLaunch":true,"everyTrade":true,"idleMin":15,"onSleep":true,)"
            R"("gateViews":false,"hideDetails":true,"touchId":false})");
  EXPECT_EQ(policy_to_json(Policy{false, false, 4294967295u, false, true, false, true}),
            R"({"onLaunch":false,"everyTrade":false,"idleMin":4294967295,"onSleep":false,)"
            R"("gateViews":true,"hideDetails":false,"touchId":true})");
}

// The salt carries a quote, a backslash, a newline, a two-byte character and U+2028. The writer
// must escape them, and the reader must restore the identical bytes.
TEST(VaultJson, TextsAreEscapedAndSurviveTheRoundTrip) {
  VaultFile v = sample(true);
  v.salt = "quote\" back\\slash \n é \u2028";
  auto back = vault_from_json(vault_to_json(v));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->salt, v.salt);
}

// All of these read as sample(true): whitespace around the record, any key order, unknown keys
// (even repeated, with any value), kind as a one-key object, and the array forms of kdf, policy,
// attempts and the whole record. The array form's nested policy object leaves out everyTrade and
// still matches, because missing policy keys take the default and everyTrade defaults to true.
TEST(VaultJson, AcceptedFormsAllReadAsTheSameRecord) {
  const std::vector<std::string> forms = {
      kRecord,
      " \t\r\n" + kRecord + "\n\n ",
      // keys in another order, unknown keys skipped whatever their value, even repeated ones
      R"({"attempts":[4,1700000030000],"mac":"bWFj","x":{"a":1,"a":2},"x":[1],"policy":)"
      R"([false,true,30,false,true,false,true],"tok":"dG9r","wdek":"d2Rlaw==",)"
      R"("kdf":[65536,3,1],"salt":"c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=",)"
      R"("kind":{"pass":null},"v":1})",
      // the array form, nine values in key order
      R"([1,"pass","c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=",{"m":65536,"t":3,"p":1},)"
      R"("d2Rlaw==","dG9r",{"onLaunch":false,"idleMin":30,"onSleep":false,"gateViews":true,)"
      R"("hideDetails":false,"touchId":true},"bWFj",{"until":1700000030000,"fails":4}])",
  };
  for (const auto& text : forms) {
    auto v = vault_from_json(text);
    ASSERT_TRUE(v) << text << "\n" << v.error();
    EXPECT_EQ(*v, sample(true)) << text;
  }
  // `tok` missing or null reads as absent, in both forms.
  for (
      const std::string& text :
      {replaced(kRecord, R"("tok":"dG9r",)", ""), replaced(kRecord, R"("dG9r")", "null"),
       std::string(
           R"([1,"pass","c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=",[65536,3,1],)"
           R"("d2Rlaw==",null,[false,true,30,false,true,false,true],"bWFj",[4,1700000030000]])")}) {
    // Three texts give sample(false): tok dropped from the object, tok set to null, and null in
    // the sixth slot of the array form.
    auto v = vault_from_json(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*v, sample(false));
  }
  // Any version from 0 to 255 reads, and is not acted on.
  EXPECT_EQ(vault_from_json(replaced(kRecord, R"("v":1)", R"("v":255)"))->v, 255);
  // v is read as a byte, so 0 and 255 are the accepted edges. -0 counts as 0, while 256, -1, 1.0,
  // "1" and null are refused below.
  EXPECT_EQ(vault_from_json(replaced(kRecord, R"("v":1)", R"("v":0)"))->v, 0);
  EXPECT_EQ(vault_from_json(replaced(kRecord, R"("v":1)", R"("v":-0)"))->v, 0);
}

// None of these may read. Duplicate keys are refused at the top level and inside policy, kdf and
// attempts, even though duplicates under unknown keys are allowed above. Numbers must be plain
// integers that fit their field's width. kind must be the exact lower-case name, or an object with
// that single key and a null value. Array forms must have their exact length: nine for the record,
// three for kdf and two for attempts; a policy array may have at most seven values. The NUL case
// checks that the reader looks at the whole length of the text.
TEST(VaultJson, MalformedRecordsDoNotRead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"blank", " \n"},
      {"not json", "vault"},
      {"another shape", R"("just a string")"},
      {"number", "1"},
      {"extra text", kRecord + "x"},
      {"extra text behind a NUL", kRecord + std::string("\0x", 2)},
      {"two values", kRecord + kRecord},
      {"trailing comma", replaced(kRecord, "}}", "},}")},
      {"byte-order mark", "\xEF\xBB\xBF" + kRecord},
      {"comment", "/* c */" + kRecord},
      {"v twice", replaced(kRecord, R"("v":1,)", R"("v":1,"v":1,)")},
      {"policy twice", replaced(kRecord, R"("mac")", R"("policy":{},"mac")")},
      {"policy key twice",
       replaced(kRecord, R"("onLaunch":false,)", R"("onLaunch":false,"onLaunch":false,)")},
      {"kdf key twice", replaced(kRecord, R"("m":65536,)", R"("m":65536,"m":65536,)")},
      {"attempts key twice", replaced(kRecord, R"("fails":4,)", R"("fails":4,"fails":4,)")},
      {"missing policy", replaced(kRecord,
                                  R"(,"policy":{"onLaunch":false,"everyTrade":true,)"
                                  R"("idleMin":30,"onSleep":false,"gateViews":true,)"
                                  R"("hideDetails":false,"touchId":true})",
                                  "")},
      {"missing v", replaced(kRecord, R"("v":1,)", "")},
      {"missing salt",
       replaced(kRecord, R"("salt":"c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=",)", "")},
      {"missing mac", replaced(kRecord, R"("mac":"bWFj",)", "")},
      {"missing attempts",
       replaced(kRecord, R"(,"attempts":{"fails":4,"until":1700000030000})", "")},
      {"missing kdf pass", replaced(kRecord, R"(,"t":3)", "")},
      {"v as text", replaced(kRecord, R"("v":1)", R"("v":"1")")},
      {"v whole float", replaced(kRecord, R"("v":1)", R"("v":1.0)")},
      {"v 256", replaced(kRecord, R"("v":1)", R"("v":256)")},
      {"v negative", replaced(kRecord, R"("v":1)", R"("v":-1)")},
      {"v null", replaced(kRecord, R"("v":1)", R"("v":null)")},
      {"salt number", replaced(kRecord, R"("salt":"c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=")",
                               R"("salt":5)")},
      {"tok number", replaced(kRecord, R"("dG9r")", "7")},
      {"policy as text", replaced(kRecord, R"("policy":{)", R"("policy":"x","y":{)")},
      {"policy value null", replaced(kRecord, R"("onSleep":false)", R"("onSleep":null)")},
      {"policy bool as number", replaced(kRecord, R"("onSleep":false)", R"("onSleep":0)")},
      {"idleMin over 32 bits", replaced(kRecord, R"("idleMin":30)", R"("idleMin":4294967296)")},
      {"kdf m over 32 bits", replaced(kRecord, R"("m":65536)", R"("m":4294967296)")},
      {"fails over 32 bits", replaced(kRecord, R"("fails":4)", R"("fails":4294967296)")},
      {"until over 64 bits",
       replaced(kRecord, R"("until":1700000030000)", R"("until":18446744073709551616)")},
      {"until exponent", replaced(kRecord, R"("until":1700000030000)", R"("until":1.7e12)")},
      {"kind upper case", replaced(kRecord, R"("kind":"pass")", R"("kind":"PASS")")},
      {"kind other name", replaced(kRecord, R"("kind":"pass")", R"("kind":"face")")},
      {"kind object with value", replaced(kRecord, R"("kind":"pass")", R"("kind":{"pass":1})")},
      {"kind object two keys",
       replaced(kRecord, R"("kind":"pass")", R"("kind":{"pass":null,"pin":null})")},
      {"kind object same key twice",
       replaced(kRecord, R"("kind":"pass")", R"("kind":{"pass":null,"pass":null})")},
      {"kind array", replaced(kRecord, R"("kind":"pass")", R"("kind":["pass"])")},
      {"array of 8", R"([1,"pass","s",[1,1,1],"w",null,{},"m"])"},
      {"array of 10", R"([1,"pass","s",[1,1,1],"w",null,{},"m",[0,0],0])"},
      {"array with wrong type", R"([1,"pass","s",[1,1,1],"w",null,{},"m",[0,"0"]])"},
      {"kdf array of 2", replaced(kRecord, R"({"m":65536,"t":3,"p":1})", "[65536,3]")},
      {"attempts array of 3",
       replaced(kRecord, R"({"fails":4,"until":1700000030000})", "[4,1700000030000,0]")},
      {"policy array of 8", replaced(kRecord, R"("policy":{)",
                                     R"("policy":[true,true,15,true,)"
                                     R"(false,true,false,true],"z":{)")},
  };
  // Each failing variant prints its name and its text, so one case can be told apart from its
  // neighbours.
  for (const auto& [name, text] : cases) {
    auto v = vault_from_json(text);
    EXPECT_FALSE(v.has_value()) << name << ": " << text;
  }
}

// policy_from_json fills any key it does not find with the Policy{} default, from either an object
// or an array shorter than seven values.
TEST(VaultJson, PolicyReaderTakesDefaultsForWhatIsMissing) {
  // The lambda dereferences the parse result, so every text here must be valid JSON; only the
  // policy reader is under test.
  auto read = [](const std::string& text) { return policy_from_json(*parse_strict_json(text)); };
  EXPECT_EQ(read("{}").value(), Policy{});
  EXPECT_EQ(read("[]").value(), Policy{});
  // Policy{true, true, 5} sets the first three fields in order and leaves the rest at their
  // defaults. This is the same as reading idleMin 5 on its own, since onLaunch and everyTrade
  // already default to true.
  EXPECT_EQ(read(R"({"foo":1,"idleMin":5})").value(), (Policy{true, true, 5}));
  EXPECT_EQ(read("[false]").value(), Policy{.onLaunch = false});
  EXPECT_EQ(read("[true,false,0,false,true,false,true]").value(),
            (Policy{true, false, 0, false, true, false, true}));
  // Case matters: "OnLaunch" is another key and skipped.
  EXPECT_EQ(read(R"({"OnLaunch":false})").value(), Policy{});
  // Defaults do not loosen the other rules: a duplicate key, eight array values, a negative
  // idleMin and a non-container value are all refused.
  EXPECT_FALSE(read(R"({"touchId":true,"touchId":true})"));
  EXPECT_FALSE(read("[true,true,15,true,false,true,false,true]"));
  EXPECT_FALSE(read(R"({"idleMin":-5})"));
  EXPECT_FALSE(read("null"));
  // An argument parsed by the dispatcher reads the same way.
  EXPECT_EQ(policy_from_json(Json{{"idleMin", 60}, {"touchId", true}}).value(),
            (Policy{.idleMin = 60, .touchId = true}));

  // policy_field matches key names with exact case. Any other name, including the empty string,
  // gives Skip.
  EXPECT_EQ(policy_field("onLaunch"), PolicyField::OnLaunch);
  EXPECT_EQ(policy_field("touchId"), PolicyField::TouchId);
  EXPECT_EQ(policy_field("idleMin"), PolicyField::IdleMin);
  EXPECT_EQ(policy_field("touchid"), PolicyField::Skip);
  EXPECT_EQ(policy_field(""), PolicyField::Skip);
}

// The part readers take a Json value directly. kind reads as a string or a one-key object. kdf
// reads as an m,t,p array or as an object in any key order with extra keys. attempts reads as a
// two-element array whose until may reach the 64-bit maximum 18446744073709551615.
TEST(VaultJson, PartReadersAcceptBothForms) {
  EXPECT_EQ(kind_from_json(Json("pin")).value(), SecretKind::Pin);
  EXPECT_EQ(kind_from_json(Json{{"pin", nullptr}}).value(), SecretKind::Pin);
  EXPECT_FALSE(kind_from_json(Json("PIN")));
  EXPECT_EQ(kdf_from_json(Json::array({8, 1, 2})).value(), (Kdf{8, 1, 2}));
  EXPECT_EQ(kdf_from_json(Json{{"p", 2}, {"t", 1}, {"m", 8}, {"x", "y"}}).value(), (Kdf{8, 1, 2}));
  // An object without p is refused, because unlike policy, kdf takes no defaults.
  EXPECT_FALSE(kdf_from_json(Json{{"m", 8}, {"t", 1}}));
  EXPECT_EQ(attempts_from_json(Json::array({9, 18446744073709551615ull})).value(),
            (Attempts{9, 18446744073709551615ull}));
  EXPECT_FALSE(attempts_from_json(Json::array({9})));
}

}  // namespace
}  // namespace zimo
