/*
 * Draws all features of one area by walking the search file header by header and comparing codes.
 * In the binary variant the index is asked first for the record range to read, and a miss there
 * ends the search before the search file is opened.
 */
#include "mapdata/area_search.h"

#include "draw/feature.h"
#include "draw/messages.h"
#include "mapdata/draw_feature.h"
#include "mapdata/feature_header.h"
#include "mapdata/index_lookup.h"
#include "mapdata/map_data_channel.h"
#include "mapdata/map_pass.h"

namespace korvep {

void FindArea(const std::int32_t& firstNumber, const std::int32_t& secondNumber,
              const bool& binaryVariant, std::string_view searchFileName,
              std::string_view indexFileName, bool* foundAny) {
  // Set at once, so that the early return below also leaves an answer.
  if (foundAny != nullptr) *foundAny = false;
  std::int32_t recordNumber = 0;
  std::int32_t lastRecordNumber = 0;
  if (binaryVariant) {
    bool indexed = false;
    LookUpArea(indexFileName, firstNumber, secondNumber, recordNumber, lastRecordNumber, indexed);
    if (!indexed) {
      ShowMessage("cannot find it");
      return;
    }
  }
  MapDataScope scope(binaryVariant ? MapLayout::kFixed : MapLayout::kText, searchFileName,
                     "opening the search file");
  const bool recordNumberMode = true;
  const bool numberedPoints = false;
  const bool closeOutline = true;
  std::int32_t codeFirst = 0;
  std::int32_t codeSecond = 0;
  std::int32_t pointCount = 0;
  std::int32_t markFlag = 0;
  bool endFlag = false;
  bool found = false;
  // The walk goes on after a match, since an area may have several features.
  while (!endFlag) {
    ReadFeatureHeader(codeFirst, codeSecond, pointCount, endFlag, binaryVariant, markFlag,
                      recordNumber, lastRecordNumber, recordNumberMode);
    // Leaves before the code and count are used, as no feature follows.
    if (endFlag) break;
    if (codeFirst == firstNumber && codeSecond == secondNumber) {
      DrawFeature(scope, pointCount, numberedPoints, binaryVariant, closeOutline);
      found = true;
    } else {
      // The points must be passed even when unwanted, or the next header would be read from the
      // middle of them.
      SkipPoints(pointCount, binaryVariant);
    }
  }
  if (!found) ShowMessage("cannot find it");
  if (foundAny != nullptr) *foundAny = found;
}

}  // namespace korvep
