#pragma once
// Run-time error reports: one line on standard error, status 2.
//   korvep: FILE: WHERE: WHAT (OPERATION)
// FILE and WHERE are left out when empty, and so are the brackets when OPERATION is. Every part
// is escaped (see Escaped), so that no name or value from a file, an argument or the keyboard
// acts on the terminal or breaks the one line.

#include <string>
#include <string_view>

namespace korvep {

[[noreturn]] void ReportError(std::string_view file, std::string_view where, std::string_view what,
                              std::string_view operation);

// The same report for an error that belongs to no file (checked arithmetic, subscripts).
[[noreturn]] void ReportError(std::string_view what, std::string_view operation);

// The report's line, its line end included, as ReportError writes it.
std::string ReportLine(std::string_view file, std::string_view where, std::string_view what,
                       std::string_view operation);

// "line 4", "byte 4127", "record 17"
std::string LineWhere(long long line);
std::string ByteWhere(long long offset);
std::string RecordWhere(long long record);

// A text as a report shows it: control characters (C0, DEL and C1, raw or UTF-8 encoded) and
// bytes that are not well-formed UTF-8 become \xHH; other characters, backslashes included, stay.
std::string Escaped(std::string_view text);

// Quotes a text value for a report, cut to a readable length.
std::string Quoted(std::string_view text);

// The check every report asks first: it returns, or ends the run with a report of its own that
// explains the error better. The mapped files set it when the first is opened (a file cut short
// while it was read explains whatever goes wrong after); until then there is none.
using ReportCheck = void (*)(std::string_view operation);
void SetReportCheck(ReportCheck check);

}  // namespace korvep
