/*
 * Turns an error into one escaped line and throws it as a RunEnd. ReportError has ReportLine build
 * the text, which passes each part through Escaped, then numbers the report from a process-wide
 * counter that ReportsMade reads. The remaining functions word places and values for such a line,
 * or strip a finished one for use inside another.
 */
#include "platform/run/error_report.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/run/run_end.h"

namespace korvep {

namespace {

std::atomic<std::uint64_t> reportsMade{0};

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& line, unsigned char byte) {
  line += "\\x";
  line += kHex[byte >> 4];
  line += kHex[byte & 15];
}

// The length of the well-formed UTF-8 sequence at the start of `text` that encodes a character
// from U+00A0 on (a printable one, C1 controls being U+0080 to U+009F) that is no invisible
// format mark; 0 when there is none.
std::size_t PrintableSequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // Bytes 80 to bf only continue a sequence, c0 and c1 could only begin an overlong one, and f5
  // upwards would pass U+10FFFF, so none of them is accepted as a lead.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: c3 a9 gives 3, then 3 << 6 | 0x29 = 0xe9, the letter
    // U+00E9.
    code = code << 6 | (next & 0x3fu);
  }
  // For two bytes the least code shuts out the C1 controls; for three and four it refuses overlong
  // forms, such as e0 80 af for a plain slash. Surrogates are no characters and are refused as
  // well.
  const std::uint32_t least = length == 2 ? 0xa0 : length == 3 ? 0x800 : 0x10000;
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  // Marks that turn the text round or hide in it (bidirectional controls, zero-width marks,
  // line and paragraph separators, the byte-order mark) are shown as bytes too.
  if (code == 0x061c || (code >= 0x200b && code <= 0x200f) || (code >= 0x2028 && code <= 0x202e) ||
      (code >= 0x2060 && code <= 0x2069) || code == 0xfeff || (code >= 0xfff9 && code <= 0xfffb)) {
    return 0;
  }
  return length;
}

}  // namespace

// Escaping twice changes nothing, since the output is printable and backslashes stay as they are;
// a text from Quoted can therefore go through ReportLine.
std::string Escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t take = 1;
    if (byte >= 0x20 && byte < 0x7f) {
      shown += text[0];
    } else if (byte >= 0x80 && (take = PrintableSequence(text)) != 0) {
      shown.append(text.substr(0, take));
    } else {
      // PrintableSequence has set take to 0, and the loop would never advance with it. Only one
      // byte is consumed, so the next is judged afresh: e2 80 8b comes out as \xe2\x80\x8b.
      take = 1;
      AppendHex(shown, byte);
    }
    text.remove_prefix(take);
  }
  return shown;
}

std::string ReportLine(std::string_view file, std::string_view where, std::string_view what,
                       std::string_view operation) {
  std::string line = "korvep: ";
  if (!file.empty()) line.append(Escaped(file)).append(": ");
  if (!where.empty()) line.append(Escaped(where)).append(": ");
  line.append(Escaped(what));
  if (!operation.empty()) line.append(" (").append(Escaped(operation)).append(")");
  // Added after the escaping, which turns any line feed in the parts into \x0a, so this is the
  // only one in the line.
  line += '\n';
  return line;
}

void ReportError(std::string_view file, std::string_view where, std::string_view what,
                 std::string_view operation) {
  RunEnd end{kStatusError, "", ReportLine(file, where, what, operation)};
  // fetch_add returns the count before this report, so the first gets number 1 and 0 stays free
  // for ends that are no report.
  end.report = reportsMade.fetch_add(1, std::memory_order_acq_rel) + 1;
  end.operation = operation;
  throw end;
}

void ReportError(std::string_view what, std::string_view operation) {
  ReportError("", "", what, operation);
}

// Takes off the prefix and the line end where present; other text comes back unchanged.
std::string BareReport(std::string_view report) {
  if (report.starts_with("korvep: ")) report.remove_prefix(std::string_view("korvep: ").size());
  if (report.ends_with('\n')) report.remove_suffix(1);
  return std::string(report);
}

std::string LineWhere(long long line) {
  return "line " + std::to_string(line);
}
std::string ByteWhere(long long offset) {
  return "byte " + std::to_string(offset);
}
std::string RecordWhere(long long record) {
  return "record " + std::to_string(record);
}

std::uint64_t ReportsMade() {
  return reportsMade.load(std::memory_order_acquire);
}

std::string Quoted(std::string_view text) {
  // Counts bytes before escaping: forty control bytes are shown as 160 characters.
  constexpr std::size_t kMost = 40;
  std::string quoted = "\"" + Escaped(text.substr(0, kMost));
  if (text.size() > kMost) quoted += "...";
  quoted += '"';
  return quoted;
}

}  // namespace korvep
