#pragma once
// Which presence check a trade needs, decided from one reading of the lock state (its stored,
// unlocked and policy parts).

#include <expected>
#include <string>

#include "lock/lock_cell.h"

namespace zimo {

// How the per-trade check was passed.
enum class TradeCheck { NotAsked, Pin, TouchId };

// The first look: what the per-trade check must do with or without a secret; "E_LOCKED"
// without an unlocked vault, "E_NEED_PIN" when only a PIN would do and none was given.
enum class TradeCheckPlan { NotAsked, VerifyPin, TouchId };
std::expected<TradeCheckPlan, std::string> plan_trade_check(const LockView& lock, bool has_secret);

// The second look, after the check: whether the dialog is still needed, or why the trade may
// not go on now that the policy or the lock may have changed.
std::expected<bool, std::string> dialog_after_check(const LockView& lock, TradeCheck passed);

}  // namespace zimo
