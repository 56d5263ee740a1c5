#pragma once
// The wallet side of the fake service: it remembers the registered wallet key, hands out
// challenges, checks step-up signatures against the key with the protocol's label, issues
// step-up tokens, and answers the wallet actions only with a token it issued.
//
// Threads: any; one mutex inside.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/json.h"

namespace zimo::test {

struct WalletAnswer {
  int status = 200;
  Json body;
};

class FakeWallet {
 public:
  // The answer for `path` under /api/desktop/wallet/, or none for a path it does not know.
  // `stepup` is the value of the step-up header ("" when absent); `now` the service's clock.
  std::optional<WalletAnswer> answer(const std::string& path, const Json& body,
                                     const std::string& stepup, std::uint64_t now);

  // Forgets the registered key, challenges and tokens.
  void reset();

 private:
  std::mutex mutex_;
  std::optional<std::string> pubkey_;
  std::set<std::string> nonces_;
  std::map<std::string, std::uint64_t> tokens_;  // token -> end
  int counter_ = 0;
};

}  // namespace zimo::test
