/*
 * Builds the one-line text of an error and throws it as a RunEnd with kStatusError, so ReportError
 * never returns to its caller. The string helpers make pieces for that line: a place in the input,
 * or a short excerpt of data.
 */
#include "platform/error_report.h"

#include "platform/run_end.h"

namespace korvep {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// A file name may come from a data file: a control character in it is shown, not acted on.
void AppendName(std::string& line, std::string_view name) {
  // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable; where char is signed,
  // they would test below 0x20 without the cast.
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 15];
    } else {
      line += c;
    }
  }
}

}  // namespace

void ReportError(std::string_view file, std::string_view where, std::string_view what,
                 std::string_view operation) {
  std::string line = "korvep: ";
  if (!file.empty()) {
    AppendName(line, file);
    line.append(": ");
  }
  // Only the file name is escaped here; the other parts go in as given.
  if (!where.empty()) line.append(where).append(": ");
  line.append(what);
  if (!operation.empty()) line.append(" (").append(operation).append(")");
  line += '\n';
  throw RunEnd{kStatusError, "", std::move(line)};
}

void ReportError(std::string_view what, std::string_view operation) {
  ReportError("", "", what, operation);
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

std::string Quoted(std::string_view text) {
  constexpr std::size_t kMost = 40;
  std::string quoted = "\"";
  // The cut counts bytes before escaping, so 40 control bytes give 160 characters. Escaping from
  // 0x7f up means a UTF-8 character cut in two leaves no broken sequence.
  for (char c : text.substr(0, kMost)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  if (text.size() > kMost) quoted += "...";
  quoted += '"';
  return quoted;
}

}  // namespace korvep
