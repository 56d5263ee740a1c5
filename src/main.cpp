#include "linux/run.h"

#ifndef ZIMO_DEVELOPER_EXTRAS
#define ZIMO_DEVELOPER_EXTRAS 0
#endif

#if ZIMO_DEVELOPER_EXTRAS
#include <cstdlib>
#include <string>
#include <string_view>

#include "e2e/test_commands.h"
#endif

int main(int argc, char** argv) {
  zimo::linux_shell::RunOptions options;
  options.origin = ZIMO_SERVICE_ORIGIN;
  options.developer_extras = ZIMO_DEVELOPER_EXTRAS != 0;
#if ZIMO_DEVELOPER_EXTRAS
  // Test runs side by side each start their fake service on a port of their own; the test
  // build follows the run's port when it is given one.
  if (const char* port = std::getenv("ZIMO_E2E_PORT")) {
    std::string_view p = port;
    bool digits = !p.empty() && p.size() <= 5 && p.find_first_not_of("0123456789") == p.npos;
    if (digits && std::stoi(std::string(p)) > 0 && std::stoi(std::string(p)) <= 65535)
      options.origin = "http://127.0.0.1:" + std::string(p);
  }
  options.test_commands = zimo::linux_shell::register_test_commands;
#endif
  return zimo::linux_shell::program_main(argc, argv, options);
}
