// korvidaz: the simulator's entry point.

#include <cstdio>
#include <string>

#include "ui/services.h"

int main(int argc, char** argv) {
  const PlatformOptions options = ParsePlatformOptions(argc, argv);
  PlatformStart(options);
  std::string reason;
  if (!PlatformOpenGraphics(reason)) {
    std::printf("Graphics init error: %s\n", reason.c_str());
    return 1;
  }
  for (;;) NextTick();
}
