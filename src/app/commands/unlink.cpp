#include "app/commands/unlink.h"

#include <optional>

#include "app/commands/link.h"
#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "app/tasks/alert_stream.h"
#include "lock/secret_rules.h"
#include "service/api.h"

namespace zimo {

namespace {

constexpr std::string_view kLogoutPath = "/api/desktop/logout";

Reply unlink(App& app, const Call&) {
  Core& core = *app.core;
  struct Look {
    std::optional<SecretString> token;
    bool keep = false;  // a vault that is unlocked: only the device token goes
  };
  Look look = core.vault_state.with([](LockState& s) { return Look{clone_token(s), s.is_open()}; });

  bool revoked = false;
  if (look.token)
    revoked = post_json(*core.client, *look.token, kLogoutPath, Json::object()).has_value();

  if (look.keep) {
    unlink_rejected(app, kUnlinkedWhy);
    return Json{{"revoked", revoked}};
  }

  // The reset for a forgotten PIN: the whole login goes.
  Keychain& keychain = app.platform.keychain;
  core.vault_state.with([&](LockState& s) { wipe_vault(keychain, s); });
  // A link started under the wiped data key must not complete into a new vault.
  end_session(app, PendingLink::Cancel);
  app.shell().emit("linked", linked_lost(revoked ? std::string(kResetRevoked)
                                                 : reset_unrevoked_text(app.origin)));
  emit_lock(app, "reset");
  return Json{{"revoked", revoked}};
}

}  // namespace

std::string reset_unrevoked_text(std::string_view origin) {
  std::string_view host = origin;
  if (auto scheme = host.find("://"); scheme != std::string_view::npos)
    host.remove_prefix(scheme + 3);
  return "PIN reset — local login wiped. Also revoke the old device in @quillmarbot (/desktop) or "
         "on " +
         std::string(host) + "/account.";
}

void server_logout(App& app, SecretString token) {
  app.runtime.spawn([core = app.core, token = std::move(token)] {
    (void)post_json(*core->client, token, kLogoutPath, Json::object());
  });
}

void register_unlink_commands(CommandTable& table) {
  table.add("unlink", RunsOn::Task, unlink);
}

}  // namespace zimo
