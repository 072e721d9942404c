// Replays the seeds of every fuzz target and the inputs the fuzzers found (tests/data/malformed/
// <target>/), so that a fixed finding stays fixed. A target aborts on a crash-free run that ends
// wrongly (see fuzz/targets.h); here each found input must end as endings.txt there says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// How each found input must end (tests/data/malformed/endings.txt): one line per input, its
// path under the folder, a tab, the exit status, a tab, and the text the first line of standard
// error must start with (nothing for a run that ends without a report); "#" starts a remark.
struct Ending {
  int status = -1;
  std::string report;
};

std::map<std::string, Ending> ReadEndings() {
  const fs::path file = kMalformed / "endings.txt";
  std::map<std::string, Ending> endings;
  std::istringstream lines(ReadBytes(file));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::size_t second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
    if (second == std::string::npos) {
      ADD_FAILURE() << file << ": not a path, a status and a report: " << line;
      continue;
    }
    Ending& ending = endings[line.substr(0, tab)];
    ending.status = std::stoi(line.substr(tab + 1, second - tab - 1));
    ending.report = line.substr(second + 1);
  }
  return endings;
}

TEST_P(Replay, FoundInputsEndAsRecorded) {
  const fs::path folder = kMalformed / GetParam();
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no inputs found for this target";
  const std::map<std::string, Ending> endings = ReadEndings();
  std::vector<fs::path> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() != ".md")
      inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& input : inputs) {
    const std::string name = std::string(GetParam()) + "/" + input.filename().string();
    SCOPED_TRACE(name);
    RunTarget(target(), ReadBytes(input));
    const Outcome outcome = LastOutcome();
    const auto expected = endings.find(name);
    if (expected == endings.end()) {
      ADD_FAILURE() << "endings.txt has no line for it; it ended with status " << outcome.status
                    << " and " << outcome.err;
      continue;
    }
    EXPECT_EQ(outcome.status, expected->second.status) << outcome.err;
    const std::string first = outcome.err.substr(0, outcome.err.find('\n'));
    EXPECT_EQ(first.substr(0, expected->second.report.size()), expected->second.report);
    if (expected->second.report.empty()) {
      EXPECT_EQ(outcome.err, "");
    }
  }
}

// Every line of endings.txt names an input that is there.
TEST(Replay, EveryRecordedEndingNamesAnInput) {
  for (const auto& [name, ending] : ReadEndings()) {
    EXPECT_TRUE(fs::is_regular_file(kMalformed / name)) << name;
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
