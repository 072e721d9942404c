#include "mapdata/point_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/free_format.h"
#include "platform/run/worker_threads.h"
#include "support/test_run.h"

namespace korvep {
namespace {

using testing::EndOf;

// Many point lines read at once where the processor allows it, as a run of points asks for
// them (up to a count), each other line then read by Read: the values bit for bit, the reports
// and the lines consumed must be what Read alone gives, line by line. Each odd line stands among
// plain ones at a place of its own, so that the quick reading meets it in every place of its
// blocks; a long text of plain lines of every length ends with lines that near the end are
// left to the line reading.
TEST(PointLines, ManyReadAsReadReadsEach) {
  const char* const odd[] = {
      "1 1234567.5 -1234567.12345678",  // seven whole digits and eight places: taken
      "1 12345678.5 1",                 // eight whole digits
      "1 1.123456789 1",                // nine places
      "123456789 1.5 2.5",              // a label of nine digits
      "-12345678 -0.000001 -.5",        // a label of eight digits
      "0 5. -5.",                       // a point and no places
      "0 5 -5",                         // no point
      "7 -0 0.",                        // minus zero
      "1 65536.00390625 2",             // half-way between two floats
      "1 0.2 -65536.01171875",          // and the second one
      "1 - 2",                          // a sign without digits
      "1 -. 2",                         // nor places
      "1 . 2",                          // a point alone
      "1 1-2 3",                        // a minus inside
      "1 --1 2",                        // two
      "1 1..2 3",                       // two points
      "1.5 2 3",                        // a point in the label
      "1 2.5 3.5 4.5",                  // a value more
      "1 2.5",                          // a value less: the next line gives it
      "   1   2.5   3.5   ",            // blanks around
      "1\t2.5 3.5",                     // a tab
      "1 2.5 3.5\r",                    // a carriage return
      "1,2.5,3.5",                      // commas
      "1 2.5 3.5/",                     // a slash
      "1 2.5e1 3",                      // an exponent
      "+1 +2.5 3",                      // plus signs
      "",                               // an empty line
      "1 49.741478 31.166819                                   x",  // longer than a block
      "1 49.741478 31.166819                              ",        // 63 characters with its end
      "1 49.741478 31.166819                               ",       // 64
  };
  std::uint64_t state = 4242;
  auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  auto digits = [&](std::uint64_t most) {
    std::string text;
    for (std::uint64_t d = next(most + 1); d > 0; --d) text += static_cast<char>('0' + next(10));
    return text;
  };
  auto real = [&] {
    std::string text = (next(4) == 0 ? "-" : "") + digits(next(8) == 0 ? 9 : 3);
    if (next(10) != 0) text += '.' + digits(next(8) == 0 ? 10 : 8);
    return text == "" || text == "-" || text == "." || text == "-." ? text + "1" : text;
  };
  auto plain = [&](bool labelled) {
    std::string line = labelled ? (next(5) == 0 ? "-" : "") + digits(next(10) == 0 ? 9 : 3) : "";
    if (labelled && (line == "" || line == "-")) line += "7";
    return line + std::string(1 + next(3), ' ') + real() + std::string(1 + next(3), ' ') + real();
  };
  // Each point read: its two reals' bits; then the report, if any, and the lines consumed.
  // With `ahead`, the lines are also read ahead on a thread, and the reading takes its time
  // until it has taken some from there (`fromAhead`), however slow the thread is to start on a
  // busy machine, then reads on at its own speed.
  auto outcome = [&](const std::string& text, bool labelled, bool manyAtOnce, std::size_t& taken,
                     bool ahead = false, std::size_t* fromAhead = nullptr) {
    TextLines source(text);
    FreeFormatReader reader(source, "map.txt");
    PointLines points(source, reader);
    reader.RefuseEmptyValues();
    reader.SkipLine("t");
    if (ahead) points.ReadAhead(labelled);
    std::int32_t label = 0;
    float latitude = 0, longitude = 0;
    const std::vector<ValueSlot> slots =
        labelled
            ? std::vector<ValueSlot>{IntegerSlot(label), RealSlot(latitude), RealSlot(longitude)}
            : std::vector<ValueSlot>{RealSlot(latitude), RealSlot(longitude)};
    std::string result;
    auto add = [&result](float first, float second) {
      result += std::to_string(std::bit_cast<std::uint32_t>(first)) + " " +
                std::to_string(std::bit_cast<std::uint32_t>(second)) + "\n";
    };
    taken = 0;
    for (;;) {
      if (manyAtOnce) {
        float latitudes[300], longitudes[300];
        const std::size_t read = points.ReadMany(labelled, latitudes, longitudes, 1 + next(300));
        for (std::size_t i = 0; i < read; ++i) add(latitudes[i], longitudes[i]);
        taken += read;
        if (ahead && points.linesReadAhead() == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      ReadResult read = ReadResult::kRead;
      const RunEnd end = EndOf([&] { read = reader.Read(slots, "reading a point", true); });
      if (end.status != -1) result += end.err;
      if (end.status != -1 || read == ReadResult::kEnd) break;
      add(latitude, longitude);
    }
    if (fromAhead != nullptr) *fromAhead = points.linesReadAhead();
    return result + "@" + std::to_string(reader.lineNumber());
  };
  for (const bool labelled : {true, false}) {
    SCOPED_TRACE(labelled ? "a label and two reals" : "two reals");
    std::size_t taken = 0, none = 0;
    for (const char* line : odd) {
      SCOPED_TRACE(std::string("\"") + line + "\"");
      std::string text = "a line before\n";
      for (std::uint64_t n = next(70); n > 0; --n) text += plain(labelled) + "\n";
      text += std::string(line) + "\n";
      for (int n = 0; n < 8; ++n) text += plain(labelled) + "\n";
      EXPECT_EQ(outcome(text, labelled, true, taken), outcome(text, labelled, false, none));
    }
    std::string text = "a line before\n";
    for (int n = 0; n < 3000; ++n) text += plain(labelled) + "\n";
    EXPECT_EQ(outcome(text, labelled, true, taken), outcome(text, labelled, false, none));
    if (PointLinesReadManyAtOnce()) {
      EXPECT_GT(taken, 2000u);
    }
    // A text long enough to be read ahead, the odd lines that do not end the run among its
    // plain ones.
    std::vector<std::string> readable;
    for (const char* line : odd) {
      const std::string text = std::string("a line before\n") + line + "\n1 2 3\n";
      if (outcome(text, labelled, false, none).find("map.txt") == std::string::npos) {
        readable.push_back(line);
      }
    }
    std::string longText = "a line before the points\n";
    while (longText.size() <= PointLines::kAheadAtLeast) {
      for (std::uint64_t n = next(400); n > 0; --n) longText += plain(labelled) + "\n";
      longText += readable[next(readable.size())] + "\n";
    }
    for (int n = 0; n < 50; ++n) longText += plain(labelled) + "\n";
    std::size_t fromAhead = 0;
    const std::string read = outcome(longText, labelled, true, taken, true, &fromAhead);
    const std::string expected = outcome(longText, labelled, false, none);
    // Where they part (the whole outcomes are too long to be shown).
    const auto [parts, partsToo] =
        std::mismatch(read.begin(), read.end(), expected.begin(), expected.end());
    EXPECT_TRUE(parts == read.end() && partsToo == expected.end())
        << "after " << std::count(read.begin(), parts, '\n')
        << " points: " << std::string(parts, read.end()).substr(0, 80) << " | expected "
        << std::string(partsToo, expected.end()).substr(0, 80);
    if (PointLinesReadManyAtOnce() && ProcessorsToRunOn() > 1) {
      EXPECT_GT(fromAhead, 0u);
    }
  }
  if (!PointLinesReadManyAtOnce()) {
    GTEST_SKIP() << "no AVX2 and BMI on this processor: the many-line kernel and the read-ahead "
                    "did not run, only the generic reading was compared with itself";
  }
}

}  // namespace
}  // namespace korvep
