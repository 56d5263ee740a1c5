#pragma once
// `confirm_proposal` and `cancel_proposal`: the desktop's one way to make the service trade
// from the user's bot wallet, behind the lock, the per-trade check and a native dialog.
//
// Threads: tasks of the runtime; the secret check, the Touch ID prompt and the dialog wait on
// the blocking pool.

#include "app/dispatcher.h"

namespace zimo {

Reply confirm_proposal(App& app, const Call& call);
Reply cancel_proposal(App& app, const Call& call);

void register_proposal_commands(CommandTable& table);

}  // namespace zimo
