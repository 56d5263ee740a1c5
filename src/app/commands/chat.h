#pragma once
// `chat`: the page's conversation with the service's assistant, and the intake of the trade
// proposals in its replies.
//
// Threads: a task of the runtime.

#include "app/dispatcher.h"

namespace zimo {

Reply chat(App& app, const Call& call);

void register_chat_commands(CommandTable& table);

}  // namespace zimo
