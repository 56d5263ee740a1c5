#pragma once
// Start-up of the Linux application.

#include <string>

namespace zimo::linux_shell {

struct RunOptions {
  std::string origin;             // the service origin, fixed per executable
  bool developer_extras = false;  // the test build: web inspector, and --automation accepted
};

// The process entry: ignores broken pipes, forbids core dumps and debugger attach, then runs.
// Returns only for a bad command line (status 2); otherwise the process ends inside.
int program_main(int argc, char** argv, const RunOptions& options);

}  // namespace zimo::linux_shell
