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

// A handler that throws still answers its call, with the exception's text.
Reply run_handler(App& app, const Command& command, const CommandCall& call) {
  try {
    Args args(call.name, call.args);
    return command.handler(app, Call{args, call.window});
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("internal error"));
  }
}

}  // namespace

bool dispatch_command(App& app, const CommandTable& table, CommandCall call) {
  const Command* command = table.find(call.name);
  if (!command)
    return false;
  if (command->runs_on == RunsOn::Main) {
    call.respond(run_handler(app, *command, call));
    return true;
  }
  // The task keeps its own reference to Core for as long as it runs.
  Responder respond = call.respond;
  try {
    app.runtime.spawn([&app, command, call = std::move(call), core = app.core]() {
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
