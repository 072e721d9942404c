/*
 * Turns the text of a names file into a list of areas that can be looked up by code or by typed
 * name. The parser checks each line, stores its area, and enters its position in a map keyed by
 * both numbers packed into one integer. Beside each name it keeps a folded form, and a search
 * folds the typed text the same way, so the two compare byte for byte. Any broken line empties all
 * the tables and leaves only the problem text.
 */
#include "mapdata/area_names.h"

#include <system_error>

#include "platform/files/free_format.h"
#include "platform/files/input_file.h"
#include "platform/run/error_report.h"
#include "platform/run/run_context.h"
#include "platform/run/run_end.h"

namespace korvep {
namespace {

// The letters of U+00C0..U+017F without their accents (a sign that is no letter stays near
// enough: the multiplication sign as x, the division sign as /).
constexpr std::string_view kUnaccented =
    "aaaaaaaceeeeiiiidnoooooxouuuuytsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllll"
    "lllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
// One letter for each of the 192 code points, so that Folded can index by code - 0xC0: U+00E9
// gives index 41, an "e".
static_assert(kUnaccented.size() == 0x180 - 0xC0);

// The code point of the UTF-8 sequence at text[i], its length in `length`; -1 when the bytes
// there are not well-formed UTF-8.
long CodePoint(std::string_view text, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // Set before any test, so that a caller can step on even when the lead byte is no good.
  length = 1;
  if (lead < 0x80) return lead;
  long code = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4, code = lead & 0x07;
  } else {
    return -1;
  }
  // Checked before the loop, which would otherwise read past the end of a sequence cut short.
  if (i + length > text.size()) return -1;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    code = code << 6 | (next & 0x3F);
  }
  // The least code that needs each length, indexed by length: E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong. Surrogates are refused too.
  static constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return -1;
  return code;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    if (CodePoint(text, i, length) < 0) return false;
  }
  return true;
}

std::int64_t Key(std::int32_t first, std::int32_t second) {
  // The second number goes through unsigned so that its sign does not spread over the first: (1,
  // -1) gives 0x00000001FFFFFFFF.
  return static_cast<std::int64_t>(first) << 32 | static_cast<std::uint32_t>(second);
}

}  // namespace

std::string AreaNames::Folded(std::string_view utf8) {
  std::string folded;
  bool blank = false;
  for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
    const long code = CodePoint(utf8, i, length);
    if (code == ' ' || code == '\t') {
      // A blank is only remembered here and written before the next character, so leading and
      // trailing ones vanish and a run becomes one.
      blank = !folded.empty();
      continue;
    }
    if (blank) folded += ' ';
    blank = false;
    if (code >= 'A' && code <= 'Z') {
      folded += static_cast<char>(code - 'A' + 'a');
    } else if (code >= 0xC0 && code < 0x180) {
      folded += kUnaccented[static_cast<std::size_t>(code - 0xC0)];
    } else {
      // Other characters are copied whole; a malformed sequence (code -1) also lands here and
      // keeps its bytes.
      folded += utf8.substr(i, length);
    }
  }
  return folded;
}

AreaNames::AreaNames(std::string_view text, std::string_view fileName) {
  Parse(text, fileName);
}

void AreaNames::Parse(std::string_view text, std::string_view fileName) {
  long long number = 0;
  // Clears whatever earlier lines had stored, so a broken file never leaves part of its names in
  // use.
  auto fail = [&](const std::string& what) {
    problem_ = BareReport(ReportLine(fileName, LineWhere(number), what, ""));
    names_.clear();
    folded_.clear();
    byCode_.clear();
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    // Checked before the tokens are cut, so the reports below quote only well-formed text.
    if (!IsUtf8(line)) return fail("the line is not UTF-8 text");
    AreaName area;
    std::int32_t* numbers[] = {&area.firstNumber, &area.secondNumber};
    for (std::int32_t* value : numbers) {
      const std::size_t blank = line.find_first_of(" \t");
      const std::string_view token = line.substr(0, blank);
      if (!ParseInteger(token, *value)) {
        return fail(Quoted(token) + " is not a 32-bit integer (wanted: first second name)");
      }
      line.remove_prefix(token.size());
      const std::size_t next = line.find_first_not_of(" \t");
      line.remove_prefix(next == std::string_view::npos ? line.size() : next);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) return fail("no name after the code");
    area.name = line;
    // The index is the place the area takes when pushed below, so names_ must not grow in between.
    const auto [place, added] =
        byCode_.emplace(Key(area.firstNumber, area.secondNumber), names_.size());
    if (!added) {
      return fail("the code " + std::to_string(area.firstNumber) + " " +
                  std::to_string(area.secondNumber) + " is named twice");
    }
    // Folded before the move on the next line, which takes the name out of area.
    folded_.push_back(Folded(area.name));
    names_.push_back(std::move(area));
  }
}

AreaNames AreaNames::Read(std::string_view name) {
  std::error_code error;
  // With the error code given, exists does not throw; a failed check counts as no file.
  if (!std::filesystem::exists(ResolvePath(name), error)) return {};
  try {
    InputFile input(name, "reading the area names");
    return AreaNames(input.text(), input.name());
  } catch (const RunEnd& end) {
    // The run's end is caught and kept as the problem, so a bad names file does not stop the
    // program.
    AreaNames broken;
    broken.problem_ = BareReport(Explained(end).err);
    return broken;
  }
}

const AreaName* AreaNames::Of(std::int32_t firstNumber, std::int32_t secondNumber) const {
  const auto found = byCode_.find(Key(firstNumber, secondNumber));
  // The pointer leads into names_ and is good only while this object lives unchanged.
  return found == byCode_.end() ? nullptr : &names_[found->second];
}

std::vector<const AreaName*> AreaNames::Matching(std::string_view typed) const {
  const std::string wanted = Folded(typed);
  std::vector<const AreaName*> whole, begun;
  // Every name begins with an empty text, so blanks alone would otherwise match all areas.
  if (wanted.empty()) return whole;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (folded_[i] == wanted) whole.push_back(&names_[i]);
    if (folded_[i].starts_with(wanted)) begun.push_back(&names_[i]);
  }
  // With "York" and "Yorkshire" stored, "york" gives the first alone, while "yor" gives both.
  return whole.empty() ? begun : whole;
}

}  // namespace korvep
