/*
 * Decides whether a command may use the service and with which device token, and maps lock and
 * service failures to the page's error strings. require_session first refuses on vault state, then
 * asks session_token for the token. Service errors go through api_error, which forgets a rejected
 * login, or wallet_api_error, which handles a refused step-up first.
 */
#include "app/session/guards.h"

#include <fmt/format.h>

#include "app/session/session_events.h"
#include "lock/lock_cell.h"

namespace zimo {

namespace {

// Merges the lambdas below into one visitor for std::visit; the deduction guide lets Overload{...}
// be written without template arguments.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::optional<SecretString> clone_token(const LockState& state) {
  return state.token;
}

std::expected<SecretString, std::string> session_token(App& app) {
  return app.core->vault_state.with(
      [&](LockState& state) -> std::expected<SecretString, std::string> {
        // A token in memory wins even when not linked; the errors below apply only when there is
        // none, tested in this order.
        if (auto token = clone_token(state))
          return std::move(*token);
        if (!is_linked(state))
          return std::unexpected(std::string(kNotConnected));
        if (!state.vault)
          return std::unexpected(std::string(kErrSetup));
        return std::unexpected(std::string(kErrLocked));
      });
}

std::expected<SecretString, std::string> require_session(App& app) {
  auto refused = app.core->vault_state.with([&](LockState& state) -> std::optional<std::string> {
    // An unread record refuses before any token or vault test.
    if (state.vault_unread)
      return std::string(kErrLocked);
    // A PIN is required before any service command, even with a token in memory.
    if (!state.vault && is_linked(state))
      return std::string(kErrSetup);
    // With gateViews off, a locked vault passes here and session_token decides.
    if (state.vault && !state.unlocked && state.vault->policy.gateViews)
      return std::string(kErrLocked);
    // Only an unlocked session refreshes last_activity, under the same lock as the tests.
    if (state.unlocked)
      state.last_activity = app.now_ms();
    return std::nullopt;
  });
  if (refused)
    return std::unexpected(std::move(*refused));
  return session_token(app);
}

bool is_unlocked(App& app) {
  return app.core->vault_state.view().is_open();
}

std::expected<void, std::string> require_unlocked(App& app) {
  if (!is_unlocked(app))
    return std::unexpected(std::string(kErrLocked));
  return {};
}

std::string lock_error_code(const LockError& error) {
  return std::visit(Overload{
                        [](const LockError::NoVault&) { return std::string(kErrSetup); },
                        [](const LockError::Locked&) { return std::string(kErrLocked); },
                        [](const LockError::NeedPin&) { return std::string(kErrNeedPin); },
                        [](const LockError::Wrong& w) {
                          // Example: 3 tries left and a 30000 ms wait give "E_WRONG 3 30000".
                          return fmt::format("E_WRONG {} {}", w.tries_left, w.wait_ms);
                        },
                        [](const LockError::Wait& w) { return fmt::format("E_WAIT {}", w.ms); },
                        [](const LockError::Wiped&) { return std::string(kErrWiped); },
                        [](const LockError::Message& m) { return m.text; },
                    },
                    error.kind);
}

std::string api_error_code(const ApiError& error) {
  switch (error.kind) {
    case ApiError::Kind::Unauthorized:
      return error.message;
    case ApiError::Kind::Http:
      // Example: a 503 answers "E_SERVER"; a 404 passes the service's message through.
      return error.status >= 500 ? std::string(kErrServer) : error.message;
    case ApiError::Kind::Network:
      return std::string(kErrNet);
  }
  return std::string(kErrNet);
}

std::string api_error(App& app, ApiError error) {
  if (error.kind == ApiError::Kind::Unauthorized)
    unlink_rejected(app, error.message);
  return api_error_code(error);
}

std::string wallet_api_error(App& app, ApiError error) {
  if (error.kind == ApiError::Kind::Unauthorized && error.message == kStepUpRefused) {
    wallet_lock(app, "expired");
    return std::string(kErrWalletLocked);
  }
  return api_error(app, std::move(error));
}

}  // namespace zimo
