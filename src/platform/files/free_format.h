#pragma once
// Free-format (list-directed) reading of text lines, as the settings file, the sibling file,
// the keyboard and the text map files are read:
//  - every read starts on a new line and ignores the rest of the line after its last value;
//  - blanks, a comma or a line end separate values; blank lines are passed over;
//  - an empty value (a comma right after a comma, or at the start of a read) leaves its
//    variable unchanged, and a slash ends the read, leaving the rest unchanged;
//  - integers are optionally signed digits; reals may have a point, an exponent with E or D.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvep {

// Lines of text; line ends (LF or CRLF) are not part of a line.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, or false at the end of the input.
  virtual bool Next(std::string_view& line) = 0;
  // Where the line given last came from, when the source knows better than its reader (lines of
  // several inputs in turn): its input's name and line number there. False: the reader's own.
  virtual bool LastFrom(std::string&, long long&) const { return false; }
};

// The lines of a text held in memory.
class TextLines final : public LineSource {
 public:
  explicit TextLines(std::string_view text) : begin_(text.data()), rest_(text) {}
  // The text of an open file, read also by offset from `descriptor` (the text's offsets).
  TextLines(std::string_view text, int descriptor)
      : begin_(text.data()), rest_(text), descriptor_(descriptor) {}
  bool Next(std::string_view& line) override;
  std::size_t offset(std::string_view whole) const {
    PassLongLine();
    return whole.size() - rest_.size();
  }
  // The text not yet read, and where the whole text begins; Take passes `size` bytes of it
  // (whole lines with their ends) as read.
  std::string_view rest() const {
    PassLongLine();
    return rest_;
  }
  const char* begin() const { return begin_; }
  void Take(std::size_t size) { rest_.remove_prefix(size); }
  int descriptor() const { return descriptor_; }  // -1 when there is none

 private:
  const char* begin_;
  mutable std::string_view rest_;  // moved on past a long line when it is asked for
  // A line longer than kLongestLine is given as its first kLongestLine bytes (no value of a
  // line stands further in), and the rest of it is passed when the text is read on: a line
  // without an end (a file of 2 GB of NUL bytes) is then refused as soon as its values are.
  static constexpr std::size_t kLongestLine = 64 * 1024;
  void PassLongLine() const;

  int descriptor_ = -1;
  bool ended_ = false;
  mutable bool passing_ = false;  // rest_ begins inside a long line
};

enum class ValueKind : std::uint8_t { kInteger, kReal };

struct ValueSlot {
  ValueKind kind;
  void* target;  // std::int32_t* or float*
};
inline ValueSlot IntegerSlot(std::int32_t& value) {
  return {ValueKind::kInteger, &value};
}
inline ValueSlot RealSlot(float& value) {
  return {ValueKind::kReal, &value};
}

enum class ReadResult { kRead, kEnd };

class FreeFormatReader {
 public:
  // `name` names the input in reports ("korvep.cfg", "standard input").
  FreeFormatReader(LineSource& source, std::string name);
  ~FreeFormatReader();
  FreeFormatReader(const FreeFormatReader&) = delete;
  FreeFormatReader& operator=(const FreeFormatReader&) = delete;

  // Reads slots.size() values from the next line on. At the end of the input: kEnd when
  // `endAllowed`, else the run ends with an end-of-file report. A value of the wrong kind ends
  // the run with a report naming the value, the line and `operation`.
  ReadResult Read(std::span<const ValueSlot> slots, std::string_view operation,
                  bool endAllowed = false);

  // The next line as a text field of `width` characters, cut or blank-filled.
  ReadResult ReadField(char* field, std::size_t width, std::string_view operation,
                       bool endAllowed = false);

  // Consumes the next line whatever it holds; the end of the input is an error.
  void SkipLine(std::string_view operation);

  // Map data wants every value: there an empty value or a slash is an error.
  void RefuseEmptyValues() { emptyValuesAllowed_ = false; }

  // Reads the next line as Read does, if it holds every value, apart by blanks (the common
  // point line), and they all read. Any other line, and the end of the input, is left for Read:
  // false, nothing consumed (the end must then be found again by the source).
  bool ReadPlainLineIfAny(std::span<const ValueSlot> slots);

  // For a reader of lines of its own kind from the same text (the map files' point lines), which
  // reads from the text's rest only while no line is held back here, and counts what it read.
  bool holdsLine() const { return holding_; }
  void CountLines(long long lines) { lineNumber_ += lines; }

  long long lineNumber() const { return lineNumber_; }
  const std::string& name() const { return name_; }
  // Reads on from a source that was moved to a later line: `lineNumber` lines lie before it.
  void Restart(long long lineNumber) {
    lineNumber_ = lineNumber;
    holding_ = false;
  }

  [[noreturn]] void Fail(std::string_view what, std::string_view operation) const;

 private:
  bool NextLine(std::string_view& line);

  LineSource& source_;
  std::string name_;
  long long lineNumber_ = 0;
  bool emptyValuesAllowed_ = true;
  // A line taken from the source and left for the next read.
  std::string_view heldLine_;
  bool holding_ = false;
};

// The first of `count` integers that Read would refuse in `line`, as it stands there; empty when
// Read takes what the line holds of them (also fewer, or a slash that ends them early).
std::string RefusedInteger(std::string_view line, std::size_t count);

// Parsers of one value's text, exact and allocation-free; false when the text is not one.
bool ParseInteger(std::string_view text, std::int32_t& value);
bool ParseReal(std::string_view text, float& value);

}  // namespace korvep
