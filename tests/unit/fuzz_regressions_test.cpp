/*
 * Replays every stored fuzzer input through the fuzz bodies the fuzzers run. It walks the
 * "regressions" and "corpus" trees under the fuzz directory, one subdirectory per fuzzer. Each
 * file is read as raw bytes and passed to that fuzzer's body. A crash or abort in a body fails the
 * run. The replay count guards against finding no inputs at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "../../fuzz/fuzz_bodies.h"

namespace zimo {
namespace {

namespace fs = std::filesystem;

// Every input a fuzzer once failed on, and the seeds, replayed through the same bodies; an input
// that fails again aborts this test.
TEST(FuzzRegressions, KeptInputsStillPass) {
  // Three parent_path steps from this source file climb out of tests/unit to the project root,
  // where the fuzz directory lives.
  const fs::path fuzz_dir = fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz";
  ASSERT_TRUE(fs::is_directory(fuzz_dir)) << fuzz_dir;
  // Keyed by the fuzzer's directory name; the function is the same body that fuzzer runs on each
  // input.
  const std::map<std::string, std::function<void(std::string_view)>> bodies = {
      {"vault_json_fuzz", fuzz::vault_json},         {"policy_json_fuzz", fuzz::policy_json},
      {"open_sealed_fuzz", fuzz::open_sealed_value}, {"sse_fuzz", fuzz::sse_stream},
      {"prefs_file_fuzz", fuzz::prefs_file},         {"bridge_message_fuzz", fuzz::bridge_message},
      {"service_reply_fuzz", fuzz::service_reply},
  };
  int replayed = 0;
  for (const char* kind : {"regressions", "corpus"}) {
    for (const auto& [name, body] : bodies) {
      const fs::path dir = fuzz_dir / kind / name;
      // A fuzzer with no stored inputs of this kind is skipped, not failed.
      if (!fs::is_directory(dir))
        continue;
      for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Read in binary mode so that bytes such as CR and NUL reach the body unchanged.
        const std::string input((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().string());
        body(input);
        ++replayed;
      }
    }
  }
  // Fails if no input was found anywhere, so a moved or empty fuzz tree cannot pass unnoticed.
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace zimo
