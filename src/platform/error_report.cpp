#include "platform/error_report.h"

#include "platform/run_end.h"

namespace korvep {

void ReportError(std::string_view file, std::string_view where, std::string_view what,
                 std::string_view operation) {
  std::string line = "korvep: ";
  if (!file.empty()) line.append(file).append(": ");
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
  for (char c : text.substr(0, kMost)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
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
