// brinmar: the mail application's executable.

#include <string>
#include <vector>

#include "platform/heap.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  brinmar::keepFreedMemory();
  return brinmar::runMain(std::vector<std::string>(argv + 1, argv + argc));
}
