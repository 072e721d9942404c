#pragma once
// Run-time error reports: one line on standard error, status 2.
//   korvep: FILE: WHERE: WHAT (OPERATION)
// FILE and WHERE are left out when empty, and so are the brackets when OPERATION is. Every part
// is escaped (see Escaped), so that no name or value from a file, an argument or the keyboard
// acts on the terminal or breaks the one line.

#include <cstdint>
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

// A report as a part of another line gives it (a title, a note): without the program's name and
// the line end.
std::string BareReport(std::string_view report);

// "line 4", "byte 4127", "record 17"
std::string LineWhere(long long line);
std::string ByteWhere(long long offset);
std::string RecordWhere(long long record);

// A text as a report shows it: control characters (C0, DEL and C1, raw or UTF-8 encoded) and
// bytes that are not well-formed UTF-8 become \xHH; other characters, backslashes included, stay.
std::string Escaped(std::string_view text);

// Quotes a text value for a report, cut to a readable length.
std::string Quoted(std::string_view text);

// The number of reports ReportError has made in the process so far; a report's RunEnd carries
// its own.
std::uint64_t ReportsMade();

}  // namespace korvep
