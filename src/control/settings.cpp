#include "control/settings.h"

#include <string>
#include <vector>

#include "draw/shared_records.h"
#include "platform/files/free_format.h"
#include "platform/files/input_file.h"
#include "platform/run/checked.h"
#include "platform/run/error_report.h"

namespace korvep {

// korvep.cfg: fields 1 to 10 one integer per read (the rest of each line is a remark), then
// HighlightCount colours in one read over as many lines as they take. Nothing after the last
// colour is read.
void ReadSettings() {
  static constexpr const char* kName = "korvep.cfg";
  InputFile file(kName, "reading the settings");
  TextLines lines(file.text());
  FreeFormatReader reader(lines, kName);

  MapSettingsRecord& s = MapSettings;
  struct Field {
    const char* name;
    std::int32_t* value;
  };
  const Field fields[] = {
      {"GridOn", &s.GridOn},
      {"LinesOn", &s.LinesOn},
      {"MarkedOn", &s.MarkedOn},
      {"BackgroundColour", &s.BackgroundColour},
      {"GridColour", &s.GridColour},
      {"TenDegreeColour", &s.TenDegreeColour},
      {"AreaColour", &s.AreaColour},
      {"LineColour", &s.LineColour},
      {"MarkedColour", &s.MarkedColour},
      {"HighlightCount", &s.HighlightCount},
  };
  // Each value is noted with the line it was read from (the line a read ends on), for the
  // reports of checked arithmetic.
  for (const Field& field : fields) {
    ValueSlot slot[] = {IntegerSlot(*field.value)};
    reader.Read(slot, std::string("reading ") + field.name);
    NoteOrigin(*field.value, kName, LineWhere(reader.lineNumber()));
  }

  // The table holds 16 colours; a larger count cannot be honoured and is refused.
  if (s.HighlightCount > kHighlightTableSize) {
    reader.Fail("HighlightCount " + std::to_string(s.HighlightCount) +
                    " is more than the 16 entries of the colour table",
                "reading HighlightCount");
  }
  int count = s.HighlightCount < 1 ? 0 : s.HighlightCount;
  if (count > 0) {
    std::vector<ValueSlot> slots;
    for (int i = 0; i < count; ++i) slots.push_back(IntegerSlot(s.HighlightColours[i]));
    // The colours may take several lines: they are named by the lines of the read.
    const long long first = reader.lineNumber() + 1;
    reader.Read(slots, "reading HighlightColours");
    const long long last = reader.lineNumber();
    const std::string where =
        first >= last ? LineWhere(last)
                      : "lines " + std::to_string(first) + " to " + std::to_string(last);
    for (int i = 0; i < count; ++i) NoteOrigin(s.HighlightColours[i], kName, where);
  }
  file.CheckWhole();
}

}  // namespace korvep
