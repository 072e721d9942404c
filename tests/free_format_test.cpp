#include "platform/free_format.h"

#include <gtest/gtest.h>

#include "support/test_run.h"

namespace korvep {
namespace {

using testing::EndOf;

struct IntegerCase {
  const char* name;
  const char* text;
  int count;
  std::vector<std::int32_t> expected;  // starting from all 7
};

TEST(FreeFormat, ReadsIntegersAsListDirectedInput) {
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
    std::vector<std::int32_t> values(static_cast<std::size_t>(c.count), 7);
    std::vector<ValueSlot> slots;
    for (auto& v : values) slots.push_back(IntegerSlot(v));
    EXPECT_EQ(reader.Read(slots, "test"), ReadResult::kRead);
    EXPECT_EQ(values, c.expected);
  }
}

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
  const std::pair<const char*, float> cases[] = {
      {"45.5", 45.5f}, {"10", 10.0f},     {"-.25", -0.25f}, {"3.", 3.0f},
      {"1e1", 10.0f},  {"1.5D-1", 0.15f}, {"2d2", 200.0f},  {"+7.5E+0", 7.5f},
  };
  for (auto [text, expected] : cases) {
    SCOPED_TRACE(text);
    float value = 0;
    EXPECT_TRUE(ParseReal(text, value));
    EXPECT_EQ(value, expected);
  }
  for (const char* bad : {"", "x", "1.2.3", "nan", "inf", "--1", "1e", "0x10", "1e999"}) {
    SCOPED_TRACE(bad);
    float value = 0;
    EXPECT_FALSE(ParseReal(bad, value));
  }
}

TEST(FreeFormat, RefusesWhatIsNotAnInteger) {
  for (const char* bad : {"x", "1.5", "12a", "2147483648", "+", "++1", "+-5", "-+5", "-"}) {
    SCOPED_TRACE(bad);
    std::int32_t value = 0;
    EXPECT_FALSE(ParseInteger(bad, value));
  }
  std::int32_t value = 0;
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
  end = EndOf([&] { reader.Read(slot, "reading AreaColour"); });
  EXPECT_EQ(end.err,
            "korvep: korvep.cfg: unexpected end of file after line 3 (reading AreaColour)\n");
  EXPECT_EQ(reader.Read(slot, "t", /*endAllowed=*/true), ReadResult::kEnd);
}

TEST(FreeFormat, MapDataRefusesEmptyValues) {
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

TEST(FreeFormat, ReadsFixedWidthFields) {
  TextLines lines("a very long line that goes on past forty characters\nshort\n");
  FreeFormatReader reader(lines, "vasko.cfg");
  char field[40];
  reader.ReadField(field, 40, "t");
  EXPECT_EQ(std::string(field, 40), "a very long line that goes on past forty");
  reader.ReadField(field, 40, "t");
  EXPECT_EQ(std::string(field, 40), "short" + std::string(35, ' '));
  EXPECT_EQ(reader.ReadField(field, 40, "t", true), ReadResult::kEnd);
}

}  // namespace
}  // namespace korvep
