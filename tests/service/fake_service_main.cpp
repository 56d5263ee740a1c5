// zimo-fake-service: the fake service as a process, for end-to-end tests.
//
//   zimo-fake-service [--port N] [--tls] [--ca-out FILE] [--stream-hold-ms N]
//
// Listens on 127.0.0.1 only, prints "listening {origin}" on one line once it accepts
// connections, and runs until SIGTERM or SIGINT. With --tls it makes a test authority at start
// and writes the authority's certificate (never a key) to FILE. Scripting and the request
// record are reached over HTTP on the same port, under /_control/ (see fake_service.h).

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "fake_service.h"

int main(int argc, char** argv) {
  zimo::test::FakeServiceOptions options;
  std::string ca_out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "zimo-fake-service: " << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port")
      options.port = std::stoi(next());
    else if (arg == "--tls")
      options.tls = true;
    else if (arg == "--ca-out")
      ca_out = next();
    else if (arg == "--stream-hold-ms")
      options.stream_hold = std::chrono::milliseconds(std::stoll(next()));
    else {
      std::cerr << "usage: zimo-fake-service [--port N] [--tls] [--ca-out FILE] "
                   "[--stream-hold-ms N]\n";
      return 2;
    }
  }

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Blocked before any thread starts, so only sigwait below sees them.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    zimo::test::FakeService service(options);
    if (!ca_out.empty()) {
      std::ofstream out(ca_out, std::ios::trunc);
      out << service.ca_pem();
      if (!out) {
        std::cerr << "zimo-fake-service: cannot write " << ca_out << "\n";
        return 1;
      }
    }
    std::cout << "listening " << service.origin() << std::endl;
    int sig = 0;
    sigwait(&stop_signals, &sig);
  } catch (const std::exception& e) {
    std::cerr << "zimo-fake-service: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
