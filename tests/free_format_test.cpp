/*
 * Checks the free-format reader, which takes numbers separated by blanks, tabs or commas from
 * lines of text. Most tests follow one path: a text goes into TextLines, a FreeFormatReader draws
 * lines from it, and Read stores the numbers through ValueSlots into variables that the test
 * filled beforehand, so that an untouched one can be told. A refused value or an unexpected end of
 * file ends the run, which EndOf turns into a status and an error text to compare. ParseReal,
 * ParseInteger and RefusedInteger are also tested on their own, against fixed answers,
 * std::from_chars or the reader itself. The later tests hold the quick line reader,
 * ReadPlainLineIfAny, to the results of Read, which has to be called whenever the quick one
 * declines a line.
 */
#include "platform/files/free_format.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/test_run.h"

namespace korvep {
namespace {

using testing::EndOf;

// One row of the integer table: `text` is read into `count` slots. `expected` needs exactly
// `count` elements, because comparing vectors compares their sizes too.
struct IntegerCase {
  const char* name;
  const char* text;
  int count;
  std::vector<std::int32_t> expected;  // starting from all 7
};

TEST(FreeFormat, ReadsIntegersAsListDirectedInput) {
  // An empty value leaves its variable alone, so a 7 in `expected` marks a place that was skipped:
  // ", 5" gives {7, 5}, and "1 / 2 3" gives {1, 7, 7} since nothing after the slash is looked at.
  // No input here contains a 7 of its own, which keeps the mark unambiguous.
  const IntegerCase cases[] = {
      {"one per line", "12\n", 1, {12}},
      {"remark after the value", "3   grid on\n", 1, {3}},
      {"blank and CRLF lines passed over", "\r\n  \n12 3\r\n", 2, {12, 3}},
      {"values over several lines", "4\n9,\n 12\n", 3, {4, 9, 12}},
      {"rest of the line ignored", "12 3 99\n", 2, {12, 3}},
      {"leading comma keeps the first", ", 5\n", 2, {7, 5}},
      {"two commas keep the middle", "1,,3\n", 3, {1, 7, 3}},
      {"comma then line end", "1,\n,3\n", 3, {1, 7, 3}},
      {"slash ends the read", "1 / 2 3\n", 3, {1, 7, 7}},
      {"signs", "-5 +6\n", 2, {-5, 6}},
      {"no final line end", "42", 1, {42}},
      {"tabs separate", "1\t2\n", 2, {1, 2}},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextLines lines(c.text);
    FreeFormatReader reader(lines, "korvep.cfg");
    // The vector gets its full size before the slots are made. Read writes into these elements
    // through the slots, so growing the vector afterwards would leave the slots pointing at freed
    // storage.
    std::vector<std::int32_t> values(static_cast<std::size_t>(c.count), 7);
    std::vector<ValueSlot> slots;
    for (auto& v : values) slots.push_back(IntegerSlot(v));
    EXPECT_EQ(reader.Read(slots, "test"), ReadResult::kRead);
    EXPECT_EQ(values, c.expected);
  }
}

// The first read wants one value and takes 1; the 2 left on that line is dropped, so the second
// read gives 3 and not 2.
TEST(FreeFormat, EveryReadStartsOnANewLine) {
  TextLines lines("1 2\n3\n");
  FreeFormatReader reader(lines, "f");
  std::int32_t a = 0, b = 0;
  ValueSlot first[] = {IntegerSlot(a)};
  ValueSlot second[] = {IntegerSlot(b)};
  reader.Read(first, "t");
  reader.Read(second, "t");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST(FreeFormat, ReadsRealsInEveryWritingOfThem) {
  // The letter D introduces an exponent just as E does, in either case: "1.5D-1" is 0.15 and "2d2"
  // is 200. Digits may be absent on one side of the point.
  const std::pair<const char*, float> cases[] = {
      {"45.5", 45.5f}, {"10", 10.0f},     {"-.25", -0.25f}, {"3.", 3.0f},
      {"1e1", 10.0f},  {"1.5D-1", 0.15f}, {"2d2", 200.0f},  {"+7.5E+0", 7.5f},
  };
  for (auto [text, expected] : cases) {
    SCOPED_TRACE(text);
    float value = 0;
    EXPECT_TRUE(ParseReal(text, value));
    // Exact equality is meant: the result has to be the same float that the compiler makes of the
    // literal, with no tolerance.
    EXPECT_EQ(value, expected);
  }
  // The whole text must be one number, so "1e" and "1.2.3" fail although they begin with a valid
  // one. "nan" and "inf" are words that std::from_chars would accept, and "1e999" is well formed
  // but too large for a float.
  for (const char* bad : {"", "x", "1.2.3", "nan", "inf", "--1", "1e", "0x10", "1e999"}) {
    SCOPED_TRACE(bad);
    float value = 0;
    EXPECT_FALSE(ParseReal(bad, value));
  }
}

// Plain decimals take a short way; it must give the nearest float as the full parser does, also
// half-way between two floats (ties to even) and for long digit strings.
TEST(FreeFormat, PlainDecimalsReadAsTheNearestFloat) {
  // From 16777216 (2^24) on, floats lie 2 apart, so odd integers just above it are ties: 16777217
  // goes down to 16777216 and 16777219 goes up to 16777220, the neighbours with an even last bit.
  // Likewise 8388608.5 gives 8388608 but 8388609.5 gives 8388610. 9007199254740993 is 2^53 + 1,
  // which not even a double can hold.
  const char* cases[] = {
      "16777217",
      "16777219",
      "33554434",
      "1000000.03125",
      "1000000.09375",
      "8388608.5",
      "8388609.5",
      "4194304.75",
      "0.1",
      "44.908436",
      "-25.000001",
      "0.000000000000001",
      "9007199254740993",
      "12345678901234567890",
      "0.500000029802322387695312",
      "5.",
      ".5",
      "000.250",
  };
  // Compares ParseReal with std::from_chars on the same text. The text must not be empty, because
  // front() is called on it. The sign is taken off for the reference and put back afterwards,
  // which changes nothing in the rounding, as ties to even are symmetric about zero.
  auto check = [](const std::string& text) {
    SCOPED_TRACE(text);
    float expected = 0;
    const bool sign = text.front() == '-';
    auto [end, error] = std::from_chars(text.data() + (sign ? 1 : 0), text.data() + text.size(),
                                        expected, std::chars_format::general);
    // A failed ASSERT returns from this lambda only; the loops that call it go on with the next
    // text.
    ASSERT_EQ(error, std::errc());
    ASSERT_EQ(end, text.data() + text.size());
    if (sign) expected = -expected;
    float value = 0;
    ASSERT_TRUE(ParseReal(text, value));
    // Comparing bits tells -0 from 0, which == on floats would call equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected));
  };
  for (const char* text : cases) check(text);
  // Decimals of every length, and the midpoints between neighbouring floats written out.
  std::uint64_t state = 12345;
  // A linear congruential generator whose unsigned arithmetic wraps modulo 2^64. The shift keeps
  // the upper 31 bits, since the low bits of such a generator repeat after short periods. The
  // fixed start value makes each run test the same texts, so a failure can be repeated.
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  // Each pass checks two texts: a random decimal with up to 9 digits before the point and up to 13
  // after it, then a value at the middle between two neighbouring floats.
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // The digit count is drawn once, when the loop starts; each pass then draws one digit.
    for (std::uint64_t d = next() % 10; d > 0; --d) text += static_cast<char>('0' + next() % 10);
    text += '.';
    for (std::uint64_t d = next() % 14; d > 0; --d) text += static_cast<char>('0' + next() % 10);
    // With no digits on either side only the point is left, which is not a number, and the
    // reference parse would fail on it.
    if (text == ".") text = "0";
    check(text);
    // 0x3f800000 is the bit pattern of 1.0f, and 0x4000000 steps cover eight powers of two, so
    // `low` is a float from 1 up to, but not including, 256.
    const float low =
        std::bit_cast<float>(static_cast<std::uint32_t>(0x3f800000u + next() % 0x4000000u));
    // A double has room for the exact middle, which needs just one bit more than a float holds.
    const double mid = (static_cast<double>(low) + std::nextafter(low, 1e30f)) / 2;
    char digits[64];
    // Without a precision, to_chars writes the shortest digits that give the same double back, so
    // the text can lie just beside the middle. For low = 1 the middle is
    // 1.000000059604644775390625 and the text 1.0000000596046448, slightly above it: the nearest
    // float is the one after 1, whereas rounding to a double first and then to a float would land
    // on the tie and give 1.
    auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, mid, std::chars_format::fixed);
    ASSERT_EQ(error, std::errc());
    check(std::string(digits, end));
  }
}

// A real is read where it stands when it is a plain decimal; whatever follows it decides whether
// that was the whole value.
TEST(FreeFormat, ReadsRealsOfALineWhateverEndsThem) {
  struct Case {
    const char* line;
    float a, b;         // starting from 9, 9
    const char* error;  // the value reported, or null
  };
  // A slash after a number ends both the number and the read, so "1.5/2" leaves b at 9 without a
  // report. Any other character stuck to a number spoils the whole value: "1.5x" is refused rather
  // than read as 1.5. A lone sign does not join the number after the blank, so "- 2" is refused at
  // "-".
  const Case cases[] = {
      {"1.5 -2.25", 1.5f, -2.25f, nullptr},
      {"1.5,-2.25", 1.5f, -2.25f, nullptr},
      {"1.5\t.5", 1.5f, 0.5f, nullptr},
      {"+3 4 and the rest", 3.0f, 4.0f, nullptr},
      {"1.5/2", 1.5f, 9.0f, nullptr},
      {"2e1 1.5d1", 20.0f, 15.0f, nullptr},
      {"16777217 0.1", 16777216.0f, 0.1f, nullptr},
      {"1.5x 2", 9.0f, 9.0f, "\"1.5x\""},
      {"1.5 2.5.5", 1.5f, 9.0f, "\"2.5.5\""},
      {"- 2", 9.0f, 9.0f, "\"-\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TextLines lines(c.line);
    FreeFormatReader reader(lines, "f");
    float a = 9, b = 9;
    const ValueSlot slots[] = {RealSlot(a), RealSlot(b)};
    if (c.error == nullptr) {
      reader.Read(slots, "t");
    } else {
      // The report is searched for the refused value with its quotes, which proves that the value
      // is named whole, "2.5.5" and not just "2.5".
      RunEnd end = EndOf([&] { reader.Read(slots, "t"); });
      EXPECT_NE(end.err.find(c.error), std::string::npos) << end.err;
    }
    // Checked after a refusal as well: values before the bad one are already stored, so "1.5
    // 2.5.5" leaves a = 1.5 and b = 9.
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
  }
}

TEST(FreeFormat, RefusesWhatIsNotAnInteger) {
  // 2147483648 is one more than a 32-bit integer can hold. At most one sign is allowed, and it
  // needs a digit after it.
  for (const char* bad : {"x", "1.5", "12a", "2147483648", "+", "++1", "+-5", "-+5", "-"}) {
    SCOPED_TRACE(bad);
    std::int32_t value = 0;
    EXPECT_FALSE(ParseInteger(bad, value));
  }
  std::int32_t value = 0;
  // The negative range reaches one further than the positive one, so the digits refused above are
  // valid behind a minus sign.
  EXPECT_TRUE(ParseInteger("-2147483648", value));
  EXPECT_EQ(value, INT32_MIN);
}

TEST(FreeFormat, ReportsBadValuesAndEndsOfFile) {
  TextLines lines("1\n\nx\n");
  FreeFormatReader reader(lines, "korvep.cfg");
  std::int32_t value = 0;
  ValueSlot slot[] = {IntegerSlot(value)};
  reader.Read(slot, "reading GridOn");
  RunEnd end = EndOf([&] { reader.Read(slot, "reading BackgroundColour"); });
  EXPECT_EQ(end.status, kStatusError);
  EXPECT_EQ(end.err,
            "korvep: korvep.cfg: line 3: \"x\" is not a 32-bit integer (reading "
            "BackgroundColour)\n");
  // The refused line counts as consumed: this read does not meet "x" again but runs into the end
  // of the text, and the report names the last line read.
  end = EndOf([&] { reader.Read(slot, "reading AreaColour"); });
  EXPECT_EQ(end.err,
            "korvep: korvep.cfg: unexpected end of file after line 3 (reading AreaColour)\n");
  // With endAllowed the same end of file comes back as a result instead of ending the run.
  EXPECT_EQ(reader.Read(slot, "t", /*endAllowed=*/true), ReadResult::kEnd);
}

TEST(FreeFormat, MapDataRefusesEmptyValues) {
  // Three ways to leave a value out: nothing between two commas, a slash before the last value,
  // and a comma at the start. Without RefuseEmptyValues each would quietly keep the variable's old
  // value.
  for (const char* text : {"3,,10.25\n", "3 45.5 /\n", ",45.5 10.25\n"}) {
    SCOPED_TRACE(text);
    TextLines lines(text);
    FreeFormatReader reader(lines, "map.txt");
    reader.RefuseEmptyValues();
    std::int32_t label = 0;
    float latitude = 0, longitude = 0;
    ValueSlot slots[] = {IntegerSlot(label), RealSlot(latitude), RealSlot(longitude)};
    RunEnd end = EndOf([&] { reader.Read(slots, "reading a point"); });
    EXPECT_EQ(end.status, kStatusError);
    EXPECT_NE(end.err.find("korvep: map.txt: line 1: "), std::string::npos) << end.err;
  }
}

// What a read of one line gives: the values (integers, and reals to 9 digits, which tells every
// float apart; 77 where nothing was stored), " | " and the report when the run ends, and "@"
// the lines consumed. Through the line reader first, as a run of points is read, the line it
// takes is marked "run: "; a line it leaves is then read by Read.
// The slots of a read of `kinds`, each into its place in `integers` or `reals`.
std::vector<ValueSlot> SlotsOf(const std::vector<ValueKind>& kinds,
                               std::vector<std::int32_t>& integers, std::vector<float>& reals) {
  // Slot i writes to integers[i] or reals[i], so both vectors must be at least as long as `kinds`
  // and must keep their size while the slots are in use. The element of the other vector at the
  // same place stays as it was filled.
  std::vector<ValueSlot> slots;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    slots.push_back(kinds[i] == ValueKind::kInteger ? IntegerSlot(integers[i])
                                                    : RealSlot(reals[i]));
  }
  return slots;
}

// Reads once from `text` and puts everything observable into one string, so that a single
// comparison covers values, report and line count. For "1 2.5\n3.5\n" read as a label and two
// reals it gives "1 2.5 3.5 @2".
std::string ReadOneLine(const char* text, const std::vector<ValueKind>& kinds, bool refuseEmpty,
                        bool lineReaderFirst) {
  TextLines source(text);
  FreeFormatReader reader(source, "map.txt");
  if (refuseEmpty) reader.RefuseEmptyValues();
  std::vector<std::int32_t> integers(kinds.size(), 77);
  std::vector<float> reals(kinds.size(), 77.0f);
  const std::vector<ValueSlot> slots = SlotsOf(kinds, integers, reals);
  // When lineReaderFirst is false the quick reader is not even asked. When it declines, it has
  // left the line in place, so Read below starts on the same line.
  const bool taken = lineReaderFirst && reader.ReadPlainLineIfAny(slots);
  RunEnd end;
  if (!taken) end = EndOf([&] { reader.Read(slots, "reading a point"); });
  std::string outcome = taken ? "run: " : "";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    char value[32];
    if (kinds[i] == ValueKind::kInteger) {
      std::snprintf(value, sizeof value, "%d", integers[i]);
    } else {
      std::snprintf(value, sizeof value, "%.9g", static_cast<double>(reals[i]));
    }
    outcome += (i > 0 ? " " : "") + std::string(value);
  }
  // A status of -1 from EndOf means that the read came back normally, so there is no report to
  // add.
  if (!taken && end.status != -1) {
    EXPECT_EQ(end.status, kStatusError);
    const std::string prefix = "korvep: map.txt: ";
    EXPECT_EQ(end.err.substr(0, prefix.size()), prefix);
    EXPECT_EQ(end.err.back(), '\n');
    // Cuts off the common prefix and the final line end, leaving just the part that differs from
    // case to case.
    outcome += " | " + end.err.substr(prefix.size(), end.err.size() - prefix.size() - 1);
  }
  return outcome + " @" + std::to_string(reader.lineNumber());
}

// Every line is read by the one number scanner; the line reader of the point runs takes a line
// only where it reads as Read reads it. Each line is read as a label and two reals, as two reals
// and as two integers, with the map's refusal of empty values (and allowing them where that
// changes the outcome), by Read alone and by the line reader first.
TEST(FreeFormat, ReadsEachLineAsExpected) {
  constexpr bool kMap = true, kSettings = false;
  struct Case {
    const char* text;
    bool refuseEmpty;
    const char* expected[3];  // label and two reals, two reals, two integers
  };
  // "run: " marks a line the quick reader is expected to take. It declines commas between values
  // ("1,2.5,3.5") but not one after the last value wanted ("1 2.5 3.5,"), and it declines a line
  // with too few values, which Read then completes from the next line, hence "@2". Reals print as
  // the stored float: 123456789 read as a real shows as 123456792, since floats lie 8 apart there.
  const Case cases[] = {
      {"1 49.741478 31.166819\n9 1 1\n",
       kMap,
       {"run: 1 49.741478 31.1668186 @1", "run: 1 49.741478 @1",
        "1 77 | line 1: \"49.741478\" is not a 32-bit integer (reading a point) @1"}},
      {"  7\t-0.5  +12.25   and a remark\n",
       kMap,
       {"run: 7 -0.5 12.25 @1", "run: 7 -0.5 @1",
        "7 77 | line 1: \"-0.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5 3.5,\n",
       kMap,
       {"run: 1 2.5 3.5 @1", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5 3.5/\n",
       kMap,
       {"run: 1 2.5 3.5 @1", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5 3.5 /\n",
       kMap,
       {"run: 1 2.5 3.5 @1", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5 3.5x\n",
       kMap,
       {"1 2.5 77 | line 1: \"3.5x\" is not a single-precision number (reading a point) @1",
        "run: 1 2.5 @1", "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1,2.5,3.5\n",
       kMap,
       {"1 2.5 3.5 @1", "1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 ,2.5 3.5\n",
       kMap,
       {"1 2.5 3.5 @1", "1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5 / 3\n",
       kMap,
       {"1 2.5 77 | line 1: a slash where a number is wanted (reading a point) @1", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5\n3.5\n",
       kMap,
       {"1 2.5 3.5 @2", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5 \n 3.5 4\n",
       kMap,
       {"1 2.5 3.5 @2", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
      {"\n  \n1 2 3\n", kMap, {"1 2 3 @3", "1 2 @3", "1 2 @3"}},
      {"1 2e1 3\n",
       kMap,
       {"run: 1 20 3 @1", "run: 1 20 @1",
        "1 77 | line 1: \"2e1\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5d0 3D1\n",
       kMap,
       {"run: 1 2.5 30 @1", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5d0\" is not a 32-bit integer (reading a point) @1"}},
      {"1 -.5 5.\r\n",
       kMap,
       {"run: 1 -0.5 5 @1", "run: 1 -0.5 @1",
        "1 77 | line 1: \"-.5\" is not a 32-bit integer (reading a point) @1"}},
      {"123456789 1 2\n",
       kMap,
       {"run: 123456789 1 2 @1", "run: 123456792 1 @1", "run: 123456789 1 @1"}},
      {"1234567890 1 2\n",
       kMap,
       {"run: 1234567890 1 2 @1", "run: 1.23456794e+09 1 @1", "run: 1234567890 1 @1"}},
      {"0000000001 1 2\n", kMap, {"run: 1 1 2 @1", "run: 1 1 @1", "run: 1 1 @1"}},
      {"2147483648 1 2\n",
       kMap,
       {"77 77 77 | line 1: \"2147483648\" is not a 32-bit integer (reading a point) @1",
        "run: 2.14748365e+09 1 @1",
        "77 77 | line 1: \"2147483648\" is not a 32-bit integer (reading a point) @1"}},
      {"-2147483648 1 2\n",
       kMap,
       {"run: -2147483648 1 2 @1", "run: -2.14748365e+09 1 @1", "run: -2147483648 1 @1"}},
      {"+-1 1 2\n",
       kMap,
       {"77 77 77 | line 1: \"+-1\" is not a 32-bit integer (reading a point) @1",
        "77 77 | line 1: \"+-1\" is not a single-precision number (reading a point) @1",
        "77 77 | line 1: \"+-1\" is not a 32-bit integer (reading a point) @1"}},
      {"- 1 2\n",
       kMap,
       {"77 77 77 | line 1: \"-\" is not a 32-bit integer (reading a point) @1",
        "77 77 | line 1: \"-\" is not a single-precision number (reading a point) @1",
        "77 77 | line 1: \"-\" is not a 32-bit integer (reading a point) @1"}},
      {"+5 1 2\n", kMap, {"run: 5 1 2 @1", "run: 5 1 @1", "run: 5 1 @1"}},
      {"1 12345678901234567890 2\n",
       kMap,
       {"run: 1 1.23456794e+19 2 @1", "run: 1 1.23456794e+19 @1",
        "1 77 | line 1: \"12345678901234567890\" is not a 32-bit integer (reading a point) @1"}},
      {"1 1234567890123456789 2\n",
       kMap,
       {"run: 1 1.23456794e+18 2 @1", "run: 1 1.23456794e+18 @1",
        "1 77 | line 1: \"1234567890123456789\" is not a 32-bit integer (reading a point) @1"}},
      {"1 8388609.5 2\n",
       kMap,
       {"run: 1 8388610 2 @1", "run: 1 8388610 @1",
        "1 77 | line 1: \"8388609.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 0.500000029802322387695312 2\n",
       kMap,
       {"run: 1 0.5 2 @1", "run: 1 0.5 @1",
        "1 77 | line 1: \"0.500000029802322387695312\" is not a 32-bit integer (reading a point) "
        "@1"}},
      {"1 . 2\n",
       kMap,
       {"1 77 77 | line 1: \".\" is not a single-precision number (reading a point) @1",
        "1 77 | line 1: \".\" is not a single-precision number (reading a point) @1",
        "1 77 | line 1: \".\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2.5.5 3\n",
       kMap,
       {"1 77 77 | line 1: \"2.5.5\" is not a single-precision number (reading a point) @1",
        "1 77 | line 1: \"2.5.5\" is not a single-precision number (reading a point) @1",
        "1 77 | line 1: \"2.5.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1.5 2 3\n",
       kMap,
       {"77 77 77 | line 1: \"1.5\" is not a 32-bit integer (reading a point) @1", "run: 1.5 2 @1",
        "77 77 | line 1: \"1.5\" is not a 32-bit integer (reading a point) @1"}},
      {"1 2 3", kMap, {"run: 1 2 3 @1", "run: 1 2 @1", "run: 1 2 @1"}},
      {"1 2",
       kMap,
       {"1 2 77 | unexpected end of file after line 1 (reading a point) @1", "run: 1 2 @1",
        "run: 1 2 @1"}},
      {"",
       kMap,
       {"77 77 77 | unexpected end of file after line 0 (reading a point) @0",
        "77 77 | unexpected end of file after line 0 (reading a point) @0",
        "77 77 | unexpected end of file after line 0 (reading a point) @0"}},
      {"x y z\n",
       kMap,
       {"77 77 77 | line 1: \"x\" is not a 32-bit integer (reading a point) @1",
        "77 77 | line 1: \"x\" is not a single-precision number (reading a point) @1",
        "77 77 | line 1: \"x\" is not a 32-bit integer (reading a point) @1"}},
      {"1\t\t2\t3\n", kMap, {"run: 1 2 3 @1", "run: 1 2 @1", "run: 1 2 @1"}},
      {"1 2.5 / 3\n",
       kSettings,
       {"1 2.5 77 @1", "run: 1 2.5 @1",
        "1 77 | line 1: \"2.5\" is not a 32-bit integer (reading a point) @1"}},
  };
  // The order must match that of `expected` in the table, as one index is used for both.
  const std::vector<ValueKind> shapes[] = {
      {ValueKind::kInteger, ValueKind::kReal, ValueKind::kReal},
      {ValueKind::kReal, ValueKind::kReal},
      {ValueKind::kInteger, ValueKind::kInteger},
  };
  for (const Case& c : cases) {
    for (std::size_t shape = 0; shape < 3; ++shape) {
      SCOPED_TRACE(std::string(c.text) + " | shape " + std::to_string(shape) +
                   (c.refuseEmpty ? " | map" : ""));
      std::string_view expected = c.expected[shape];
      EXPECT_EQ(ReadOneLine(c.text, shapes[shape], c.refuseEmpty, true), expected);
      // Read alone must give the same outcome without the mark, so the five characters of "run: "
      // are dropped and one expectation serves both ways.
      if (expected.starts_with("run: ")) expected.remove_prefix(5);
      EXPECT_EQ(ReadOneLine(c.text, shapes[shape], c.refuseEmpty, false), expected);
    }
  }
}

// A point line inside a longer text (a line before it, more after it) is read by the line
// reader at once where it can; whatever it takes must be what Read gives: the values bit for
// bit, the report, and the lines consumed (the next line then reads the same).
TEST(FreeFormat, PointLinesReadAtOnceAsReadReadsThem) {
  // The lines mix ones the quick reader can take with ones it has to leave, such as those with
  // commas or malformed numbers. Which is which is not stated here; only the agreement with Read
  // is tested.
  const char* const lines[] = {
      "1 49.741478 31.166819",
      "-12345678 -0.000001 99999999.99999999",
      "0 .5 5.",
      "0 -.5 -5.",
      "7 -0 0",
      "   1   2.5   3.5   ",
      "12345678 1.00000000 12345678.12345678",
      "123456789 1.5 2.5",      // a label of nine digits
      "1 123456789.5 1",        // nine digits before the point
      "1 1.123456789 1",        // nine after it
      "1 90071992.54740993 1",  // digits beyond 2^53
      "1 16777217 2",           // half-way between two floats
      "1 - 2",
      "1 . 2",
      "1 1-2 3",
      "1 --1 2",
      "1 1..2 3",
      "1 2.5 3.5 4.5",  // a value more: the rest of the line is not read
      "1 2.5",          // a value less: the next line gives it
      "1\t2.5 3.5",
      "1 2.5 3.5\r",
      "1,2.5,3.5",
      "1 2.5e1 3",
      "+1 +2.5 3",
      "1 49.741478 31.166819           x",  // longer than the reader's window
      "",
  };
  struct Shape {
    const char* name;
    std::vector<ValueKind> kinds;
  };
  const Shape shapes[] = {
      {"label and two reals", {ValueKind::kInteger, ValueKind::kReal, ValueKind::kReal}},
      {"two reals", {ValueKind::kReal, ValueKind::kReal}},
  };
  // The values read (bits of the reals), the report, the line number; then the same of the
  // next read.
  auto outcome = [](const std::string& text, const std::vector<ValueKind>& kinds, bool atOnce) {
    TextLines source(text);
    FreeFormatReader reader(source, "map.txt");
    reader.RefuseEmptyValues();
    std::string result;
    reader.SkipLine("t");
    // The second read shows whether the first one stopped in the right place: a line too many or
    // too few consumed would change its values or its line number.
    for (int read = 0; read < 2; ++read) {
      std::vector<std::int32_t> integers(kinds.size(), 77);
      std::vector<float> reals(kinds.size(), 77.0f);
      const std::vector<ValueSlot> slots = SlotsOf(kinds, integers, reals);
      const bool taken = atOnce && reader.ReadPlainLineIfAny(slots);
      RunEnd end;
      if (!taken) end = EndOf([&] { reader.Read(slots, "reading a point"); });
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Reals go in as bits, so that -0 and 0 differ, as in the line "7 -0 0". The widening to
        // 64 bits gives both branches a signed type; with a bare uint32_t a negative label would
        // be turned into a large positive number.
        result += std::to_string(
                      kinds[i] == ValueKind::kInteger
                          ? integers[i]
                          : static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(reals[i]))) +
                  " ";
      }
      // Unlike ReadOneLine, this does not note which reader took the line, because the outcomes of
      // both ways are compared with each other.
      result += end.err + " @" + std::to_string(reader.lineNumber()) + "; ";
      if (!taken && end.status != -1) break;  // the run ended
    }
    return result;
  };
  // And random lines: signed decimals of 0 to 9 digits before and after the point.
  std::vector<std::string> all(std::begin(lines), std::end(lines));
  std::uint64_t state = 987;
  // Gives a number from 0 to below - 1, so `below` must not be 0.
  auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  // One number in three gets a minus sign. The digit counts may be 0, so the result can also be
  // empty, "-", "." or "-.", which brings malformed lines and lines with a value missing into the
  // mix.
  auto number = [&](bool point) {
    std::string text = next(3) == 0 ? "-" : "";
    for (std::uint64_t d = next(10); d > 0; --d) text += static_cast<char>('0' + next(10));
    if (point) text += '.';
    for (std::uint64_t d = point ? next(10) : 0; d > 0; --d)
      text += static_cast<char>('0' + next(10));
    return text;
  };
  for (int i = 0; i < 3000; ++i) {
    // The label is written without a point; each of the other two numbers has one in about three
    // cases out of four.
    all.push_back(number(false) + " " + number(next(4) != 0) + " " + number(next(4) != 0));
  }
  for (const Shape& shape : shapes) {
    for (const std::string& line : all) {
      SCOPED_TRACE(std::string(shape.name) + ": \"" + line + "\"");
      // The third line supplies what a short line still wants: "1 2.5" read as a label and two
      // reals takes its 9 as the last value. The 40 blanks keep text behind both lines, so neither
      // stands at the very end.
      const std::string text =
          std::string("a line before\n") + line + "\n9 9.5 9.25\n" + std::string(40, ' ') + "\n";
      EXPECT_EQ(outcome(text, shape.kinds, true), outcome(text, shape.kinds, false));
    }
  }
}

TEST(FreeFormat, ReadsFixedWidthFields) {
  TextLines lines("a very long line that goes on past forty characters\nshort\n");
  FreeFormatReader reader(lines, "vasko.cfg");
  // The field is filled to its full width and has no closing zero, hence the explicit length of 40
  // in the comparisons.
  char field[40];
  reader.ReadField(field, 40, "t");
  EXPECT_EQ(std::string(field, 40), "a very long line that goes on past forty");
  // What did not fit in the first field is dropped with its line: this call gives "short", padded
  // with 35 blanks to 40 characters, and not the rest of the long line.
  reader.ReadField(field, 40, "t");
  EXPECT_EQ(std::string(field, 40), "short" + std::string(35, ' '));
  EXPECT_EQ(reader.ReadField(field, 40, "t", true), ReadResult::kEnd);
}

// RefusedInteger names the value that reading the line for two integers refuses, and nothing
// for a line that the reading takes: the reader itself is asked the same.
TEST(FreeFormat, RefusedIntegerAgreesWithTheReading) {
  // An empty `refused` means that nothing is refused. In "3 380 junk" two values are found before
  // the junk, and in "3 /x" the slash ends the read before the x. In ",5" the empty first value is
  // allowed, as RefuseEmptyValues is not called here. 9999999999 is all digits but does not fit
  // into 32 bits.
  const struct {
    const char* line;
    const char* refused;
  } cases[] = {
      {"3 380", ""},      {"3,380 junk", ""},
      {"3 380 junk", ""}, {"3", ""},
      {"", ""},           {",5", ""},
      {"3 /x", ""},       {"3 38o", "38o"},
      {"x 3", "x"},       {"3, 9999999999", "9999999999"},
      {"italy", "italy"}, {"-7 +8", ""},
      {"3 3.5", "3.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RefusedInteger(c.line, 2), c.refused);
    // The reader over the line, with a second line that gives what it may still want.
    const std::string text = std::string(c.line) + "\n1 1\n";
    TextLines lines(text);
    FreeFormatReader reader(lines, "typed");
    std::int32_t first = 0, second = 0;
    const ValueSlot slots[] = {IntegerSlot(first), IntegerSlot(second)};
    const RunEnd end = EndOf([&] { reader.Read(slots, "reading"); });
    // Both sides are truth values: the run must end with an error exactly when `refused` is not
    // empty. The added line "1 1" keeps "3" and the empty line from failing at the end of the
    // file, which would look like a refusal.
    EXPECT_EQ(end.status == kStatusError, *c.refused != 0) << end.err;
  }
}

}  // namespace
}  // namespace korvep
