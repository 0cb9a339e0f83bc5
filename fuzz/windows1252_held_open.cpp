// Only in the libFuzzer build on Linux: glibc loads the Windows-1252 converter afresh for each
// conversion once none is open, and one held open for the run spares the fuzzer that, which
// otherwise takes most of its time.

#include <iconv.h>

namespace {
iconv_t heldOpen;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  heldOpen = iconv_open("UTF-16LE", "WINDOWS-1252");
  return 0;
}
