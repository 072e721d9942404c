#include "mapdata/map_pass.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "draw/feature.h"
#include "draw/shared_records.h"
#include "mapdata/dot_runs.h"
#include "mapdata/draw_feature.h"
#include "mapdata/drawing_ahead.h"
#include "mapdata/feature_header.h"
#include "mapdata/map_data_channel.h"
#include "mapdata/point_blocks.h"
#include "platform/console/log_channel.h"
#include "platform/run/checked.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// A plain feature of a binary map (its header and points each one block, as nearly every one
// is) is read in one go: the header where it lies, the points drawn from the file's bytes, up
// to a megabyte of them (the pages behind the reader go back at the next header).
constexpr std::int32_t kPointsDrawnWhole = (1 << 20) / FramedSequentialFile::kPointBlock;

// Whether a feature of its kind is drawn: an outline always, a line or a marked feature where
// its switch is on.
bool KindDrawn(std::int32_t markFlag, bool closeOutline, bool linesOn, bool markedOn) {
  return markFlag == 0 ? closeOutline || linesOn : markedOn;
}

// TurnOf's decision, worked out once for the pass. A feature numbered 142 or more is left to
// TurnOf where it ends the pass, or where the test of the switches overflows.
struct Turns {
  bool linesOn = MapSettings.LinesOn != 0;
  bool markedOn = MapSettings.MarkedOn != 0;
  bool leaveLines = [] {
    std::int32_t sum = 0;
    return __builtin_add_overflow(MapSettings.LinesOn, MapSettings.MarkedOn, &sum) || sum == 0;
  }();
};

// The feature's colour into CurrentColour, from the setting of its kind; `colourFrom`, the one
// it was taken from last. Written only when it changes: a thread drawing behind the pass reads
// the cache line it lies in (the run's state) at every drawing call.
void TakeColour(std::int32_t markFlag, bool closeOutline, const std::int32_t*& colourFrom) {
  const std::int32_t& colour = markFlag != 0  ? MapSettings.MarkedColour
                               : closeOutline ? MapSettings.AreaColour
                                              : MapSettings.LineColour;
  if (&colour != colourFrom) {
    AssignNoted(CurrentColour, colour);
    colourFrom = &colour;
  }
}

// The plain features that come next, each drawn (or taken ahead) as DrawMap's loop would, in a
// loop of their own: up to the first feature that the pass does not draw, whose header is not
// sound, or whose points are more than kPointsDrawnWhole or not all plain, which is left, header
// and all, for DrawMap's loop. Without drawing ahead they are drawn a few at a time
// (FewFeatures), those kept drawn before anything else is read past them, a page given back or
// the loop left, an error included.
void DrawPlainFeatures(FramedSequentialFile& file, DrawingAhead* ahead, const Turns& turns,
                       const std::int32_t*& colourFrom) {
  FewFeatures few;
  try {
    for (;;) {
      const std::uint8_t* at = file.PlainHeader();
      std::int32_t firstNumber = 0, secondNumber = 0, pointCount = 0, markFlag = 0;
      if (at == nullptr ||
          !DecodeSoundHeader(at, firstNumber, secondNumber, pointCount, markFlag)) {
        break;
      }
      const bool closeOutline = firstNumber < FirstLineNumber;
      if ((!closeOutline && turns.leaveLines) ||
          !KindDrawn(markFlag, closeOutline, turns.linesOn, turns.markedOn) ||
          pointCount > kPointsDrawnWhole ||
          !file.NumberedPointsAt(file.nextOffset() + FramedSequentialFile::kHeaderBytes,
                                 pointCount)) {
        break;
      }
      if (!few.empty() && file.PassingReleases()) few.Draw();
      file.PassPlainHeader();
      TakeColour(markFlag, closeOutline, colourFrom);
      // A marked site, and the sites right after it, in one go (mapdata/dot_runs.h): each is
      // drawn, in the marked colour, whatever its code, where no feature ends the pass.
      if (markFlag != 0 && pointCount == 1 && !turns.leaveLines) {
        few.Draw();
        if (ahead == nullptr || !ahead->TakeDotsOrFinish(CurrentColour)) {
          TakeAndDrawDots(file, CurrentColour);
        }
        continue;
      }
      const std::size_t offset = file.nextOffset();
      file.PassNumberedPoints(pointCount);
      if (ahead == nullptr) {
        few.AddBlocks(file.bytes() + offset, CurrentColour, pointCount, closeOutline);
      } else if (!ahead->TakeTakenOrFinish(offset, pointCount, CurrentColour, closeOutline)) {
        DrawFeatureOfBlocks(file.bytes() + offset, CurrentColour, pointCount, closeOutline);
      }
    }
  } catch (...) {
    // Drawn as they would have been before what failed.
    few.Draw();
    throw;
  }
  few.Draw();
}

}  // namespace

void DrawMap(std::string_view mapFileName, const bool& binaryVariant) {
  MapDataScope scope(binaryVariant ? MapLayout::kFramed : MapLayout::kText, mapFileName,
                     "opening the map file");
  const std::int32_t noRecord = 0;
  const bool fileOrder = false;
  const bool numberedPoints = true;
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  std::int32_t pointCount = 0;
  std::int32_t markFlag = 0;
  std::int32_t recordNumber = noRecord;
  bool endFlag = false;
  // A long map is drawn on other threads as it is read, features taken in order; what they
  // drew is on the screen before anything else is drawn or the pass ends, errors included.
  std::optional<DrawingAhead> ahead;
  const std::vector<std::int32_t> colours{MapSettings.AreaColour, MapSettings.LineColour,
                                          MapSettings.MarkedColour};
  FramedSequentialFile* plain = nullptr;
  if (auto* framed = std::get_if<FramedSequentialFile>(&OpenMapFile())) {
    ahead.emplace(*framed, colours);
    if (!Context().plainFeatures) plain = framed;
  } else if (auto* text = std::get_if<TextMapFile>(&OpenMapFile())) {
    ahead.emplace(*text, colours);
  }
  if (ahead && !ahead->Takes()) ahead.reset();
  // Where the feature colour was last taken from: the same place again changes nothing.
  const std::int32_t* colourFrom = nullptr;
  const Turns turns;
  try {
    while (!endFlag) {
      if (plain != nullptr) DrawPlainFeatures(*plain, ahead ? &*ahead : nullptr, turns, colourFrom);
      if (plain == nullptr ||
          !ReadSoundHeader(*plain, firstNumber, secondNumber, pointCount, markFlag)) {
        ReadFeatureHeader(firstNumber, secondNumber, pointCount, endFlag, binaryVariant, markFlag,
                          recordNumber, noRecord, fileOrder);
      }
      if (endFlag) break;
      const FeatureTurn turn = TurnOf(firstNumber, markFlag, "drawing the map");
      if (turn == FeatureTurn::kEnd) {
        if (ahead) ahead->Finish();
        if (LogEnabled) WriteLog("closing");
        ahead.reset();
        scope.Close();
        if (LogEnabled) WriteLog("closed and returning");
        return;
      }
      const bool closeOutline = firstNumber < FirstLineNumber;
      TakeColour(markFlag, closeOutline, colourFrom);
      if (turn == FeatureTurn::kDraw) {
        if (ahead && ahead->TakeOrFinish(pointCount, CurrentColour, closeOutline)) continue;
        std::size_t offset = 0;
        // A longer feature is read run by run, its pages given back as it goes.
        if (plain != nullptr && pointCount <= kPointsDrawnWhole &&
            plain->TakeNumberedPoints(std::max(pointCount, 1), offset)) {
          DrawFeatureOfBlocks(plain->bytes() + offset, CurrentColour, pointCount, closeOutline);
          continue;
        }
        DrawFeature(scope, pointCount, numberedPoints, binaryVariant, closeOutline);
      } else {
        SkipPoints(pointCount, binaryVariant);
      }
    }
    if (ahead) ahead->Finish();
  } catch (...) {
    // What was read before the error is on the screen, as it would be drawn feature by feature.
    if (ahead) ahead->Finish();
    throw;
  }
}

FeatureTurn TurnOf(std::int32_t firstNumber, std::int32_t markFlag, std::string_view operation) {
  if (firstNumber >= FirstLineNumber &&
      CheckedAdd(MapSettings.LinesOn, MapSettings.MarkedOn, operation) == 0) {
    return FeatureTurn::kEnd;
  }
  return KindDrawn(markFlag, firstNumber < FirstLineNumber, MapSettings.LinesOn != 0,
                   MapSettings.MarkedOn != 0)
             ? FeatureTurn::kDraw
             : FeatureTurn::kSkip;
}

void SkipPoints(const std::int32_t& pointCount, const bool& binaryVariant) {
  // The open file knows its layout; the variant only has to agree.
  assert(binaryVariant == !std::holds_alternative<TextMapFile>(OpenMapFile()));
  (void)binaryVariant;
  std::visit(
      [&](auto& file) {
        if constexpr (!std::is_same_v<decltype(file), std::monostate&>) {
          for (std::int32_t i = 0; i < pointCount; ++i) file.SkipPoint("skipping a point");
        }
      },
      OpenMapFile());
}

}  // namespace korvep
