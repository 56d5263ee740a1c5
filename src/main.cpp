#include "linux/run.h"

#ifndef ZIMO_DEVELOPER_EXTRAS
#define ZIMO_DEVELOPER_EXTRAS 0
#endif

int main(int argc, char** argv) {
  zimo::linux_shell::RunOptions options;
  options.origin = ZIMO_SERVICE_ORIGIN;
  options.developer_extras = ZIMO_DEVELOPER_EXTRAS != 0;
  return zimo::linux_shell::program_main(argc, argv, options);
}
