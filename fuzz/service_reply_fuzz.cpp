// libFuzzer target; scripts/test.d/40-fuzz.sh builds and runs it.
#include "fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zimo::fuzz::service_reply(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
