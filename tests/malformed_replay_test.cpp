// Replays the seeds of every fuzz target and the inputs the fuzzers found (tests/data/malformed/
// <target>/), so that a fixed finding stays fixed. A target aborts on a crash-free run that ends
// wrongly (see fuzz/targets.h); here each input must end with a status and report that fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "targets.h"

namespace korvep::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kMalformed = fs::path(KORVEP_SOURCE_DIR) / "tests" / "data" / "malformed";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class Replay : public ::testing::TestWithParam<const char*> {
 protected:
  const Target& target() const { return *FindTarget(GetParam()); }
};

TEST_P(Replay, SeedsRunToAnEnding) {
  const std::vector<std::string> seeds = target().seeds();
  ASSERT_FALSE(seeds.empty());
  int done = 0;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE("seed " + std::to_string(i + 1));
    RunTarget(target(), seeds[i]);
    const Outcome outcome = LastOutcome();
    EXPECT_TRUE(outcome.status == 0 || outcome.status == 2) << outcome.out << outcome.err;
    if (outcome.status == 0) ++done;
  }
  // The seeds are mostly good files: a run that gets through to "done" reaches every reader.
  EXPECT_GE(done * 2, static_cast<int>(seeds.size()));
}

TEST_P(Replay, FoundInputsEndWithAStatus) {
  const fs::path folder = kMalformed / GetParam();
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no inputs found for this target";
  std::vector<fs::path> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() != ".md")
      inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    RunTarget(target(), ReadBytes(input));
    const Outcome outcome = LastOutcome();
    EXPECT_GE(outcome.status, 0);
    EXPECT_LE(outcome.status, 2);
  }
}

std::vector<const char*> TargetNames() {
  std::vector<const char*> names;
  for (const Target& target : Targets()) names.push_back(target.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST(Replay, EveryFolderOfFoundInputsNamesATarget) {
  if (!fs::is_directory(kMalformed)) GTEST_SKIP();
  for (const fs::directory_entry& entry : fs::directory_iterator(kMalformed)) {
    if (entry.is_directory()) {
      EXPECT_NE(FindTarget(entry.path().filename().string()), nullptr) << entry.path();
    }
  }
}

}  // namespace
}  // namespace korvep::fuzz
