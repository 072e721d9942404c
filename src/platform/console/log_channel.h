#pragma once
// The diagnostic log "korvep.err": a channel of its own, open from start-up to the end of the
// run. It is emptied when opened; each entry is one line that begins with a blank, flushed as it
// is written so that no entry is lost when the run ends by an error.

#include <string_view>

namespace korvep {

void OpenLog(std::string_view name);  // in the run's working folder; a failure ends the run
void WriteLog(std::string_view entry);
void CloseLog();  // the end of the run closes it too

}  // namespace korvep
