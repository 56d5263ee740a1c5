#include "linux/run.h"

#ifndef ZIMO_DEVELOPER_EXTRAS
#define ZIMO_DEVELOPER_EXTRAS 0
#endif

#if ZIMO_DEVELOPER_EXTRAS
#include "e2e/test_commands.h"
#endif

int main(int argc, char** argv) {
  zimo::linux_shell::RunOptions options;
  options.origin = ZIMO_SERVICE_ORIGIN;
  options.developer_extras = ZIMO_DEVELOPER_EXTRAS != 0;
#if ZIMO_DEVELOPER_EXTRAS
  options.test_commands = zimo::linux_shell::register_test_commands;
#endif
  return zimo::linux_shell::program_main(argc, argv, options);
}
