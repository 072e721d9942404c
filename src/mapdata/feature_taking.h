#pragma once
// What the drawings on threads that read a binary map's points into batches of their own
// (DrawingBehind, DrawingInBands) share: how the pass hands them a plain feature. `Drawing`
// has the file (file_), tells whether a feature fits (Admits), reads its points into the batch
// filling (Add) and puts everything taken on the screen (Finish).

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace korvep {

template <typename Drawing>
class FeatureTaking {
 public:
  // As DrawingAhead::TakeOrFinish: true when the feature (its points next in the file) is taken
  // and the reader has passed its points; false, nothing taken and everything taken before on
  // the screen, when it is for the pass to draw. A drawing that failed on a thread ends the
  // pass here or in Finish, with what it threw.
  bool TakeOrFinish(std::int32_t pointCount, std::int32_t colour, bool closeOutline) {
    Drawing& drawing = static_cast<Drawing&>(*this);
    std::size_t offset = 0;
    if (!drawing.Admits(pointCount, colour) ||
        !drawing.file_.TakeNumberedPoints(std::max(pointCount, 1), offset)) {
      drawing.Finish();
      return false;
    }
    drawing.Add(offset, pointCount, colour, closeOutline);
    return true;
  }
  // The same for a feature whose points the pass has taken from the file already (the first
  // block at `offset`).
  bool TakeTakenOrFinish(std::size_t offset, std::int32_t pointCount, std::int32_t colour,
                         bool closeOutline) {
    Drawing& drawing = static_cast<Drawing&>(*this);
    if (!drawing.Admits(pointCount, colour)) {
      drawing.Finish();
      return false;
    }
    drawing.Add(offset, pointCount, colour, closeOutline);
    return true;
  }
};

}  // namespace korvep
