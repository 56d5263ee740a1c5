#pragma once
// Which presence check a trade needs, decided from one reading of the lock state.

#include <expected>
#include <string>

#include "lock/lock_state.h"

namespace zimo {

// How the per-trade check was passed.
enum class TradeCheck { NotAsked, Pin, TouchId };

// What the lock state says about a trade, read in one go under the `vault_state` lock.
struct TradeLock {
  bool has_vault = false;
  bool unlocked = false;
  Policy policy;  // meaningful only with a vault
};

// The first look: what the per-trade check must do with or without a secret; "E_LOCKED"
// without an unlocked vault, "E_NEED_PIN" when only a PIN would do and none was given.
enum class TradeCheckPlan { NotAsked, VerifyPin, TouchId };
std::expected<TradeCheckPlan, std::string> plan_trade_check(const TradeLock& lock, bool has_secret);

// The second look, after the check: whether the dialog is still needed, or why the trade may
// not go on now that the policy or the lock may have changed.
std::expected<bool, std::string> dialog_after_check(const TradeLock& lock, TradeCheck passed);

}  // namespace zimo
