/*
 * Tests the open_tx command and the table of block explorers. A chain word, matched exactly after
 * ASCII lower-casing, and a hash checked against that chain's form, either 0x plus 64 hex digits
 * or 64 to 90 base58 characters, together pick the one explorer URL handed to the URL opener.
 * Every refusal gives the same error and opens nothing. The command refuses while the vault is
 * locked before it reads its arguments, and an opener failure is passed back as the error.
 */
#include <gtest/gtest.h>

#include "app/commands/explorer.h"
#include "fakes.h"

namespace zimo {
namespace {

using test::TestApp;

// "0x" plus 64 lower-case hex digits, 66 characters in all; kEvmUpper shows that upper-case and
// mixed-case digits pass too.
const std::string kEvm = "0x" + std::string(32, 'a') + std::string(32, '7');
const std::string kEvmUpper =
    "0x" + std::string(32, 'A') + std::string(16, 'F') + "0123456789abcdef";
// 64 to 90 characters of the base58 alphabet.
const std::string kB58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// Repeats the alphabet and cuts it to n characters, so sol(64) is the 58-character alphabet
// followed by its first six characters.
std::string sol(std::size_t n) {
  std::string s;
  while (s.size() < n)
    s += kB58;
  return s.substr(0, n);
}

// open_tx answers "locked" unless a vault exists and is unlocked; the all-zero key is never used
// here.
void unlock(TestApp& t) {
  t.core().vault_state.with([](LockState& s) {
    s.vault = VaultFile{};
    s.unlocked = true;
    s.dek = Key32{};
  });
}

TEST(OpenTx, ChainsAndHashForms) {
  struct Case {
    std::string chain, hash, url;  // url empty: "no explorer link for that"
  };
  const std::vector<Case> cases = {
      {"base", kEvm, "https://basescan.org/tx/" + kEvm},
      {"BASE", kEvmUpper, "https://basescan.org/tx/" + kEvmUpper},
      {"eth", kEvm, "https://etherscan.io/tx/" + kEvm},
      {"Ethereum", kEvm, "https://etherscan.io/tx/" + kEvm},
      {"rh", kEvm, "https://robinhoodchain.blockscout.com/tx/" + kEvm},
      {"Robinhood", kEvm, "https://robinhoodchain.blockscout.com/tx/" + kEvm},
      {"Robinhood Chain", kEvm, "https://robinhoodchain.blockscout.com/tx/" + kEvm},
      {"SOL", sol(64), "https://explorer.solana.com/tx/" + sol(64)},
      {"Solana", sol(90), "https://explorer.solana.com/tx/" + sol(90)},
      // chain words match exactly after ASCII lower-casing
      {"robinhood-chain", kEvm, ""},
      {" base", kEvm, ""},
      {"base ", kEvm, ""},
      {"robinhood  chain", kEvm, ""},
      {"polygon", kEvm, ""},
      {"", kEvm, ""},
      {"\xC5\x9Aol", sol(64), ""},  // a non-ASCII letter is not lower-cased into a match
      // EVM form
      {"eth", "0X" + kEvm.substr(2), ""},
      {"eth", kEvm.substr(0, 65), ""},
      {"eth", kEvm + "a", ""},
      {"eth", kEvm.substr(0, 65) + "g", ""},
      {"eth", kEvm + " ", ""},
      {"eth", kEvm + "\n", ""},
      {"eth", " " + kEvm.substr(1), ""},
      {"eth", std::string(66, 'a'), ""},
      // Solana form
      {"sol", sol(63), ""},
      {"sol", sol(91), ""},
      {"sol", sol(63) + "0", ""},
      {"sol", sol(63) + "O", ""},
      {"sol", sol(63) + "I", ""},
      {"sol", sol(63) + "l", ""},
      {"sol", sol(62) + "\xC3\xA9", ""},  // 64 bytes, one of them a non-ASCII letter
      {"sol", sol(64) + "\n", ""},
      // a valid hash on the wrong chain
      {"sol", kEvm, ""},
      {"eth", sol(64), ""},
      {"base", sol(88), ""},
  };
  for (const Case& c : cases) {
    // A fresh app for each case, so opened holds only this case's URL.
    TestApp t;
    unlock(t);
    Reply r = t.call("open_tx", {{"chain", c.chain}, {"hash", c.hash}});
    if (c.url.empty()) {
      ASSERT_FALSE(r.has_value()) << c.chain << " " << c.hash;
      EXPECT_EQ(r.error(), "no explorer link for that");
      EXPECT_TRUE(t.url_opener.opened.empty());
    } else {
      ASSERT_TRUE(r.has_value()) << c.chain << " " << c.hash << ": " << r.error();
      EXPECT_EQ(*r, nullptr);
      EXPECT_EQ(t.url_opener.opened, std::vector<std::string>{c.url});
    }
  }
}

TEST(OpenTx, LockedArgumentsAndOpenerFailure) {
  TestApp t;
  const Json good = {{"chain", "eth"}, {"hash", kEvm}};
  EXPECT_EQ(t.call("open_tx", good).error(), "locked");  // no vault yet
  t.core().vault_state.with([](LockState& s) { s.vault = VaultFile{}; });
  EXPECT_EQ(t.call("open_tx", good).error(), "locked");
  // Even a bogus chain gets "locked", so the lock check runs before the arguments are read.
  EXPECT_EQ(t.call("open_tx", {{"chain", "nope"}, {"hash", "x"}}).error(), "locked");
  EXPECT_TRUE(t.url_opener.opened.empty());

  unlock(t);
  EXPECT_EQ(t.call("open_tx", {{"hash", kEvm}}).error(),
            "invalid args `chain` for command `open_tx`: command open_tx missing required key "
            "chain");
  EXPECT_EQ(t.call("open_tx", {{"chain", "eth"}}).error(),
            "invalid args `hash` for command `open_tx`: command open_tx missing required key hash");
  EXPECT_EQ(t.call("open_tx", {{"chain", "eth"}, {"hash", 7}}).error(),
            "invalid args `hash` for command `open_tx`: invalid type: number, expected a string");
  EXPECT_TRUE(t.url_opener.opened.empty());

  t.url_opener.fail = "No such file or directory";
  // The opener's failure text becomes the command's error unchanged.
  EXPECT_EQ(t.call("open_tx", good).error(), "No such file or directory");
}

TEST(ExplorerLinks, EveryExplorerIsASecureTxPage) {
  for (const ExplorerLink& link : EXPLORER_LINKS) {
    EXPECT_TRUE(link.tx_prefix.starts_with("https://")) << link.chain;
    EXPECT_TRUE(link.tx_prefix.ends_with("/tx/")) << link.chain;
    // the origin has no path of its own before /tx/
    EXPECT_EQ(link.tx_prefix.find('/', 8), link.tx_prefix.size() - 4) << link.chain;
  }
}

}  // namespace
}  // namespace zimo
