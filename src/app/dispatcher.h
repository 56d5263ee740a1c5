#pragma once
// The one way from the page into the core: a table from command name to handler, and the
// dispatch that runs main-thread commands inline and spawns the others as tasks, answering
// every call exactly once.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/app.h"
#include "base/args.h"
#include "base/json.h"

namespace zimo {

// A command's answer: a JSON value (null for nothing), or the failure text the page receives.
using Reply = std::expected<Json, std::string>;

// Takes exactly one reply; later ones are dropped. Copies share the same once-flag, so a task
// and the dispatcher can both hold one safely.
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::function<void(Reply)> send)
      : state_(std::make_shared<State>(std::move(send))) {}
  void operator()(Reply reply) const;

 private:
  struct State {
    explicit State(std::function<void(Reply)> s) : send(std::move(s)) {}
    std::function<void(Reply)> send;
    std::atomic<bool> done{false};
  };
  std::shared_ptr<State> state_;
};

struct CommandCall {
  std::string name;
  Json args;           // the argument object
  std::string window;  // label of the calling window
  Responder respond;
};

enum class RunsOn { Main, Task };

// What a handler sees of its call besides the application: the arguments and the caller.
struct Call {
  const Args& args;
  std::string_view window;
};

using Handler = std::function<Reply(App&, const Call&)>;

struct Command {
  RunsOn runs_on;
  Handler handler;
};

class CommandTable {
 public:
  void add(std::string name, RunsOn runs_on, Handler handler);
  // Exact, byte-for-byte, case-sensitive lookup.
  const Command* find(std::string_view name) const;
  std::size_t size() const { return commands_.size(); }
  // Every registered name, in no particular order.
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, Command> commands_;
};

// "Command {} not found"
std::string command_not_found(std::string_view name);

// Runs one call: true when the name is a command (whatever its outcome), false otherwise, in
// which case nothing ran and nobody answered. Main thread.
bool dispatch_command(App& app, const CommandTable& table, CommandCall call);

// What the shell calls for each call from the page: dispatches it, or rejects an unknown name
// with the not-found text.
void handle_call(App& app, const CommandTable& table, CommandCall call);

}  // namespace zimo
