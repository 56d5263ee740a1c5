#include "app/commands/trade_gate.h"

#include "app/session/guards.h"

namespace zimo {

std::expected<TradeCheckPlan, std::string> plan_trade_check(const LockView& lock, bool has_secret) {
  if (!lock.is_open())
    return std::unexpected(std::string(kErrLocked));
  if (!lock.policy.everyTrade)
    return TradeCheckPlan::NotAsked;
  // A given secret is tried first, even when Touch ID is on.
  if (has_secret)
    return TradeCheckPlan::VerifyPin;
  if (!lock.policy.touchId)
    return std::unexpected(std::string(kErrNeedPin));
  return TradeCheckPlan::TouchId;
}

std::expected<bool, std::string> dialog_after_check(const LockView& lock, TradeCheck passed) {
  if (!lock.is_open())
    return std::unexpected(std::string(kErrLocked));
  if (!lock.policy.everyTrade)
    return true;
  if (passed == TradeCheck::Pin)
    return true;
  if (passed == TradeCheck::TouchId && lock.policy.touchId)
    return false;
  // Turned on while the check waited, or Touch ID switched off meanwhile.
  return std::unexpected(std::string(kErrNeedPin));
}

}  // namespace zimo
