// brinmar: the mail application's executable.

#include <cstdio>

int main() {
  std::printf("Brinmar Mail %s\n", BRINMAR_VERSION);
  return 0;
}
