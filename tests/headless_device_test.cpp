/*
 * Feeds texts to the headless screen device and compares what reaches the mirror stream, then
 * checks that a window without a display ends in an error. Each case builds its own stream,
 * context, device and screen, so a text left standing by one case can't silence a write in the
 * next. The context holds just a pointer to the stream, which is therefore declared first and
 * outlives it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/screen.h"
#include "platform/graphics/screen_device.h"
#include "platform/run/run_context.h"
#include "support/test_run.h"

namespace korvep {
namespace {

RunContext HeadlessContext(std::ostream& mirror) {
  RunContext context;
  context.mirror = &mirror;
  context.screen.device = DeviceKind::kHeadless;
  return context;
}

TEST(HeadlessMirror, ShowsEachTextOnceWhileItStands) {
  struct Write {
    int row, column;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    const char* mirrored;
  };
  // Whether a repeat is mirrored depends on the cells it covers. "done" at column 1 fills columns
  // 1 to 4: an "x" at column 4 destroys its last letter, so writing "done" again is mirrored,
  // while an "x" at column 5 leaves it standing and the repeat stays silent.
  const Case cases[] = {
      {"trailing blanks removed", {{2, 1, "polygon number?       "}}, "polygon number?\n"},
      {"blank texts write nothing", {{3, 1, "                      "}, {3, 1, ""}}, ""},
      {"the same text in the same place",
       {{3, 1, "a point is outside"}, {3, 1, "a point is outside"}},
       "a point is outside\n"},
      {"the same text elsewhere",
       {{3, 1, "a point is outside"}, {3, 2, "a point is outside"}, {2, 1, "a point is outside"}},
       "a point is outside\na point is outside\na point is outside\n"},
      {"another text in between",
       {{3, 1, "done"}, {3, 1, "cannot find it"}, {3, 1, "done"}},
       "done\ncannot find it\ndone\n"},
      {"blanks in between", {{3, 1, "done"}, {3, 1, "    "}, {3, 1, "done"}}, "done\ndone\n"},
      {"over part of it", {{3, 1, "done"}, {3, 4, "x"}, {3, 1, "done"}}, "done\nx\ndone\n"},
      {"beside it", {{3, 1, "done"}, {3, 5, "x"}, {2, 1, "y"}, {3, 1, "done"}}, "done\nx\ny\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream mirror;
    RunContext context = HeadlessContext(mirror);
    RunScope scope(context);
    std::unique_ptr<ScreenDevice> device = MakeScreenDevice(context.screen);
    Screen screen(64, 48);
    ASSERT_TRUE(device->Open(screen));
    for (const Write& w : c.writes) device->Text(w.row, w.column, w.text);
    EXPECT_EQ(mirror.str(), c.mirrored);
  }
}

// The tests run without a display (see tests/CMakeLists.txt).
TEST(HeadlessMirror, AWindowWithoutADisplayIsAUsageError) {
  ScreenOptions options;
  options.device = DeviceKind::kWindow;
  RunEnd end = testing::EndOf([&] { MakeScreenDevice(options); });
  EXPECT_EQ(end.status, kStatusError);
  EXPECT_EQ(end.err.rfind("korvep: cannot open a window: ", 0), 0u) << end.err;
  // The first line break is also the last character, so the report is a single line.
  EXPECT_EQ(end.err.find('\n'), end.err.size() - 1) << end.err;
}

}  // namespace
}  // namespace korvep
