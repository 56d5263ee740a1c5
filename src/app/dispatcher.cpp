#include "app/dispatcher.h"

#include <fmt/format.h>

#include <exception>

namespace zimo {

void Responder::operator()(Reply reply) const {
  if (!state_ || state_->done.exchange(true))
    return;
  state_->send(std::move(reply));
}

void CommandTable::add(std::string name, RunsOn runs_on, Handler handler) {
  commands_.insert_or_assign(std::move(name), Command{runs_on, std::move(handler)});
}

const Command* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(std::string(name));
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(commands_.size());
  for (const auto& entry : commands_)
    out.push_back(entry.first);
  return out;
}

std::string command_not_found(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

namespace {

// A handler that throws still answers its call, with the exception's text. Once the handler is
// done with them, the arguments are wiped: they may hold a PIN, a passphrase or a token, and
// the handler has taken its own copies.
Reply run_handler(App& app, const Command& command, CommandCall& call) {
  Reply reply;
  try {
    Args args(call.name, call.args);
    reply = command.handler(app, Call{args, call.window});
  } catch (const std::exception& e) {
    reply = std::unexpected(std::string(e.what()));
  } catch (...) {
    reply = std::unexpected(std::string("internal error"));
  }
  wipe_strings(call.args);
  return reply;
}

}  // namespace

bool dispatch_command(App& app, const CommandTable& table, CommandCall call) {
  const Command* command = table.find(call.name);
  if (!command) {
    wipe_strings(call.args);
    return false;
  }
  if (command->runs_on == RunsOn::Main) {
    call.respond(run_handler(app, *command, call));
    return true;
  }
  // The task keeps its own reference to Core for as long as it runs.
  Responder respond = call.respond;
  try {
    app.runtime.spawn([&app, command, call = std::move(call), core = app.core]() mutable {
      Responder respond = call.respond;
      try {
        respond(run_handler(app, *command, call));
      } catch (...) {
        respond(std::unexpected(std::string("internal error")));
      }
    });
  } catch (const std::exception& e) {
    respond(std::unexpected(std::string(e.what())));
  }
  return true;
}

void handle_call(App& app, const CommandTable& table, CommandCall call) {
  Responder respond = call.respond;
  std::string name = call.name;
  if (!dispatch_command(app, table, std::move(call)))
    respond(std::unexpected(command_not_found(name)));
}

}  // namespace zimo
