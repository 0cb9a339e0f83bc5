#include <cstdio>

int main() {
  std::fputs("datutil: not yet able to scan\n", stderr);
  return 2;
}
