/*
 * Checks the prompt for two numbers and the fatal stop against a scripted keyboard and a small
 * graphics session. The fixture sets up the run context first, then the session, and enters
 * graphics mode, so a test only has to supply the typed text. The results are then read from three
 * places: the caller's variables, the trace of graphics calls, and the status and text that EndOf
 * returns when a call ends the run.
 */
#include "draw/messages.h"
#include "control/prompt.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen_device.h"
#include "platform/run/run_context.h"
#include "support/test_run.h"

namespace korvep {
namespace {

using testing::EndOf;

// A graphics session with a scripted keyboard.
class Prompt {
 public:
  explicit Prompt(const std::string& keyboard) : keyboard_(keyboard) {
    context_.input = &keyboard_;
    context_.mirror = &mirror_;
    context_.screen.width = 320;
    context_.screen.height = 64;
    scope_ = std::make_unique<RunScope>(context_);

    graphics_ = std::make_unique<GraphicsSession>(MakeScreenDevice(context_.screen), 320, 64);
    graphics_->trace = &trace_;
    setvideomode(kHighestResolutionMode);
  }
  // Members are destroyed in reverse order of declaration, which would end scope_ and context_
  // before graphics_. Dropping the session here lets it close while the run context is still in
  // place.
  ~Prompt() { graphics_.reset(); }
  std::vector<std::string> trace_;
  std::unique_ptr<GraphicsSession> graphics_;

 private:
  std::istringstream keyboard_;
  std::ostringstream mirror_;
  RunContext context_;
  std::unique_ptr<RunScope> scope_;
};

TEST(AskForPolygon, ReadsTwoNumbersAndKeepsEmptyOnes) {
  struct Case {
    const char* name;
    const char* keyboard;
    std::vector<std::pair<int, int>> passes;
  };
  const Case cases[] = {
      {"on one line", "12 3\n", {{12, 3}}},
      {"over two lines", "12\n3\n", {{12, 3}}},
      {"a third number ignored", "12, 3 99\n7 8\n", {{12, 3}, {7, 8}}},
      {"a comma keeps the first number", "12 3\n, 5\n", {{12, 3}, {12, 5}}},
      {"on the first pass it stays 0", ", 5\n", {{0, 5}}},
      {"a slash keeps both", "12 3\n/\n", {{12, 3}, {12, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prompt prompt(c.keyboard);
    // Both values live across the passes of a case, since an empty one leaves its variable alone:
    // after 12 and 3, the line ", 5" gives 12 and 5, but on the first pass 0 and 5.
    std::int32_t first = 0, second = 0;
    for (auto [wantFirst, wantSecond] : c.passes) {
      AskForPolygon(first, second);
      EXPECT_EQ(first, wantFirst);
      EXPECT_EQ(second, wantSecond);
    }
    // The script is used up by now, so one more question meets the end of the input and ends the
    // run.
    RunEnd end = EndOf([&] { AskForPolygon(first, second); });
    EXPECT_EQ(end.status, kStatusDone);
    EXPECT_EQ(end.out, "done\nStop - Program terminated.\n");
  }
}

TEST(AskForPolygon, WritesThePromptClearsTheMessageRowAndSaysSearching) {
  Prompt prompt("1 2\n");
  std::int32_t first = 0, second = 0;
  AskForPolygon(first, second);
  std::vector<std::string> texts;
  for (const std::string& call : prompt.trace_) {
    // rfind with position 0 looks at the start of the call only, so this is a prefix test.
    if (call.rfind("settextpos", 0) == 0 || call.rfind("puttext", 0) == 0) texts.push_back(call);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "settextpos 2 0",
                       "puttext 2 1 polygon number?       ",
                       "settextpos 2 16",
                       "settextpos 3 0",
                       "settextpos 3 0",
                       "puttext 3 1                       ",
                       "settextpos 2 0",
                       "puttext 2 1 searching for  ",
                   }));
}

TEST(FatalStop, RestoresTheModeAndEndsWithItsMessage) {
  Prompt prompt("");
  RunEnd end = EndOf([] { FatalStop("setcolor failed"); });
  EXPECT_EQ(end.status, kStatusStopped);
  EXPECT_EQ(end.out, "setcolor failed\nStop - Program terminated.\n");
  EXPECT_FALSE(prompt.graphics_->inGraphicsMode());

  // The first stop left graphics mode, so it is entered again. Now the hook makes the return to
  // text mode fail, and "stuck!!" stands in place of both the message and the stop line.
  setvideomode(kHighestResolutionMode);
  prompt.graphics_->failHook = [](std::string_view call) { return call == "setvideomode -1"; };
  end = EndOf([] { FatalStop("done"); });
  EXPECT_EQ(end.status, kStatusStopped);
  EXPECT_EQ(end.out, "stuck!!\n");
}

}  // namespace
}  // namespace korvep
