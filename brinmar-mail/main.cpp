// brinmar: the mail application's executable.

#include <string>
#include <vector>

#include "shell/startup.h"

int main(int argc, char** argv) {
  return brinmar::runMain(std::vector<std::string>(argv + 1, argv + argc));
}
