// libFuzzer entry of the settings target (see targets.h for its input).
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const korvep::fuzz::Target* target = korvep::fuzz::FindTarget("settings");
  target->run({data, size});
  return 0;
}
