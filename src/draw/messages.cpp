#include "draw/messages.h"

#include <string>

#include "platform/graphics/graphics.h"
#include "platform/run/run_end.h"

namespace korvep {

void ShowMessage(std::string_view text) {
  settextpos(kMessageRow, 0);
  puttext(text);
}

// A failure must not end with the status of success, so only "done" ends with 0.
void FatalStop(std::string_view message) {
  if (setvideomode(kDefaultMode) == 0) throw RunEnd{kStatusStopped, "stuck!!\n", ""};
  int status = message == "done" ? kStatusDone : kStatusStopped;
  std::string out(message);
  out += '\n';
  out += kLastLine;
  throw RunEnd{status, std::move(out), ""};
}

}  // namespace korvep
