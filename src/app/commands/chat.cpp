#include "app/commands/chat.h"

#include <cstdio>

#include "app/session/guards.h"
#include "service/api.h"
#include "service/chat_request.h"
#include "service/proposal_intake.h"

namespace zimo {

Reply chat(App& app, const Call& call) {
  ZIMO_TRY(turns, read_chat_turns(call.args, "messages"));
  // Absent and null are the same; no value is malformed, the focus rule decides what goes.
  auto focus_arg = call.args.value("focus");
  Json focus = chat_focus(focus_arg ? *focus_arg : Json());

  ZIMO_TRY(token, require_session(app));
  Json body = {{"messages", chat_history_json(turns)}, {"focus", std::move(focus)}};

  // Counted and logged before the request, so a call that then fails still shows in the count.
  std::uint64_t n = app.core->ai_calls.fetch_add(1) + 1;
  std::string line = ai_call_line(n);
  std::fwrite(line.data(), 1, line.size(), stderr);

  auto reply = post_json(*app.core->client, token, kChatPath, body);
  if (!reply)
    return std::unexpected(api_error(app, std::move(reply.error())));
  app.core->proposals.with([&](ProposalMap& map) { take_in_proposals(map, *reply); });
  return std::move(*reply);
}

void register_chat_commands(CommandTable& table) {
  table.add("chat", RunsOn::Task, chat);
}

}  // namespace zimo
