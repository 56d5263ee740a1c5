#pragma once
// Start-up of the Linux application.

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace zimo {
class CommandTable;
}

namespace zimo::linux_shell {

class GtkMenus;

struct RunOptions {
  std::string origin;             // the service origin, fixed per executable
  bool developer_extras = false;  // the test build: web inspector, and --automation accepted
  // The test build's own commands, registered once the page view exists; the app has none.
  void (*test_commands)(CommandTable& table, GtkMenus& menus, WebKitWebView* view) = nullptr;
};

// The process entry: ignores broken pipes, forbids core dumps and debugger attach, then runs.
// Returns only for a bad command line (status 2); otherwise the process ends inside.
int program_main(int argc, char** argv, const RunOptions& options);

}  // namespace zimo::linux_shell
