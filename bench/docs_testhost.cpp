// The documents module on a small host behind the access gate, for probing from outside:
// `docs_testhost <data folder> <launch key> <token>` mounts the module in sample mode, prints
// the loopback port it serves on and runs until SIGTERM or SIGINT.
// Built in the test tree: a script test runs it.

#include <signal.h>

#include <cstdio>
#include <string>

#include "app/store.h"
#include "app/testhost.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: docs_testhost <data folder> <launch key> <token>\n");
    return 2;
  }
  // Blocked before any thread starts, so only sigwait below takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  brinmar::docs::Options opts;
  opts.DataDir = argv[1];
  opts.Mock = true;
  opts.Token = argv[3];
  brinmar::docs::TestHost host(opts, argv[2]);
  if (!host.ok()) {
    std::fprintf(stderr, "docs_testhost: %s\n",
                 host.error ? host.error->text().c_str() : "cannot start");
    return 1;
  }
  std::printf("%d\n", host.port);
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  return 0;
}
