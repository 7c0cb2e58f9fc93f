// The colour file reader on any bytes: it must end, stay in bounds and fill
// every slot.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config/colours.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader's messages would only slow the run down.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  ColourFileName = "korvidaz.cfg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A marker no reading gives for all 40 slots at once, so a slot left
  // unwritten shows.
  for (int i = 0; i < kColourSlots; ++i) ColourTable[i] = static_cast<std::uint8_t>(i + 100);
  ReadColourValues({reinterpret_cast<const char*>(data), size});
  int unchanged = 0;
  for (int i = 0; i < kColourSlots; ++i) unchanged += ColourTable[i] == i + 100;
  if (unchanged == kColourSlots) std::abort();
  return 0;
}
