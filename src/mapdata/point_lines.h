#pragma once
// The point lines of the text map files (a label and two reals, or two reals) read quicker than
// the free-format reader reads a line, from the text in memory that the reader reads: many at
// once with AVX2 and BMI where the processor has them, and ahead of the reading on threads of
// their own. The reader stays the reference, and the generic path where the processor has no
// AVX2: a line taken here is one it would read, to the same values bit for bit, and any other
// line is left to it.

#include <cstddef>
#include <memory>

#include "platform/files/free_format.h"
#include "platform/files/input_file.h"

namespace korvep {

class PointLinesAhead;

class PointLines {
 public:
  // Reads the lines of `text`, the source of `reader`, and counts them in the reader; both must
  // outlive it, as must `file`, the text's file if it has one: the threads that read ahead give
  // back its pages that the reader has passed.
  PointLines(TextLines& text, FreeFormatReader& reader, InputFile* file = nullptr);
  ~PointLines();
  PointLines(const PointLines&) = delete;
  PointLines& operator=(const PointLines&) = delete;

  // Reads point lines (a label and two reals when `labelled`, else two reals), up to `count`,
  // into the two arrays, as long as each is a line that the reader's ReadPlainLineIfAny would
  // take and the quick reading of many lines knows (see the .cpp); stops before any other line,
  // and near the end of the text, leaving the rest to the reader. The number read.
  std::size_t ReadMany(bool labelled, float* latitudes, float* longitudes, std::size_t count);

  // From here on, where the text left is long (kAheadAtLeast) and the process may run on more
  // than one processor, the point lines of that kind are read on threads of their own ahead of
  // the reading (one fewer than the processors, kThreadsAhead at most), and ReadMany takes them
  // from there: the same lines, read the same way. The text must not change while this lives.
  // False when it is too early to tell (at the text's first bytes), to be asked again later.
  bool ReadAhead(bool labelled);
  static constexpr std::size_t kAheadAtLeast = std::size_t{1} << 20;
  // Each thread reads about as fast as the reader takes lines and draws them; with four the
  // reader seldom meets a line not read yet (bench/HISTORY.md, "Text pass at binary speed").
  // Where the map is drawn on other threads the reader only takes the lines, and six keep up
  // with it better ("The text map drawn ahead").
  static constexpr int kThreadsAhead = 6;
  // Lines ReadMany took from those threads (for the tests).
  std::size_t linesReadAhead() const { return linesReadAhead_; }

 private:
  TextLines& text_;
  FreeFormatReader& reader_;
  InputFile* const file_;
  std::unique_ptr<PointLinesAhead> ahead_;
  std::size_t linesReadAhead_ = 0;
};

// Whether PointLines::ReadMany reads lines on this processor (it needs AVX2 and BMI); where not,
// it reads none and every point line is read one by one.
bool PointLinesReadManyAtOnce();

}  // namespace korvep
