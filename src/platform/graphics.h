#pragma once
// The graphics library the program draws through: video modes, a world window mapped onto the
// whole screen, a pen colour and current position, lines, filled rectangles and ellipses,
// character-cell text and registered fonts. The calls keep the names and results the program
// tests (0 or a negative value on failure).
//
// World mapping, used by every world-coordinate call: the left limit lies at column 0 and the
// right limit at column W-1, the top limit at row 0 and the bottom limit at row H-1, linear
// between, rounded to the nearest pixel.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvep {

class Screen;
class ScreenDevice;
class FontRegistry;

inline constexpr std::int16_t kHighestResolutionMode = -3;
inline constexpr std::int16_t kDefaultMode = -1;
inline constexpr std::int16_t kFillInterior = 3;
inline constexpr std::int16_t kBorderOnly = 2;

std::int16_t setvideomode(std::int16_t mode);  // 0 on failure
std::int16_t setwindow(std::int16_t invert, double wx1, double wy1, double wx2,
                       double wy2);                      // 0 on failure (equal limits)
std::int16_t setcolor(std::int16_t colour);              // the previous colour; -1 outside 0..255
std::int16_t settextcolor(std::int16_t colour);          // the previous colour; -1 outside 0..255
void settextpos(std::int16_t row, std::int16_t column);  // from 1; column 0 lands in column 1
void puttext(std::string_view text);                     // at the text position, in the text colour
void TextPosition(int& row, int& column);                // where the next puttext writes
void setpos_w(double wx, double wy);
std::int16_t lineto_w(double wx, double wy);  // 0 only when drawing failed
// lineto_w through the points (xs[i], ys[i]) in order, for as long as each point lies in the
// caller's box (not below a lower limit, not above an upper one) and each line is a short one
// between two pixels clear of the screen's text: the lines most of a map is made of. Each line
// is traced and asked of the fail hook as its lineto_w call. `points` is the number taken (the
// first one left is for the caller); `failed` when the fail hook failed the next one.
struct LinesTaken {
  std::int32_t points = 0;
  bool failed = false;
};
LinesTaken LinesThrough(const float* xs, const float* ys, std::int32_t count, float xMin,
                        float xMax, float yMin, float yMax);
std::int16_t rectangle(std::int16_t fill, double wx1, double wy1, double wx2, double wy2);
std::int16_t ellipse(std::int16_t fill, double wx1, double wy1, double wx2, double wy2);
std::int16_t loadfonts(std::string_view pattern);   // faces registered; negative when none
std::int16_t selectfont(std::string_view options);  // negative on failure
void putfonttext(std::string_view text);            // selected font, pen colour, transparent

// The inverse of the world mapping: the world point at pixel (px, py), fractions allowed (whole
// numbers are pixel centres). False when no session is in progress.
bool WorldPoint(double px, double py, double& wx, double& wy);

// The library's state for one run. While a GraphicsSession lives, the calls above work on it.
class GraphicsSession {
 public:
  explicit GraphicsSession(std::unique_ptr<ScreenDevice> device, int width, int height);
  ~GraphicsSession();
  GraphicsSession(const GraphicsSession&) = delete;
  GraphicsSession& operator=(const GraphicsSession&) = delete;

  // The screen as it stands (also before the graphics mode is set and after it is left).
  const Screen& screen() const;
  bool inGraphicsMode() const;

  // Writes the screen as it stands as a palette PNG; an empty string, or what went wrong.
  std::string WriteScreenshot(const std::filesystem::path& file) const;

  // Tests make calls fail: the hook is asked with the call's name ("setcolor", "lineto_w",
  // "setvideomode" with its mode as "setvideomode -1", ...) and a true answer makes the call
  // return its failure value without doing anything.
  std::function<bool(std::string_view call)> failHook;

  // Tests read what was called: when set, every call above appends one line, its name and its
  // arguments as printf's %g prints them, e.g. "setcolor 4", "setpos_w -25 32",
  // "lineto_w 61 32", "ellipse 3 -24.95 45.8 -24.55 46.2", "putfonttext 40", "puttext 2 1
  // polygon number?       " (the text position, then the text as given, blanks and all).
  // Calls that fail through the hook are traced too.
  std::vector<std::string>* trace = nullptr;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The session in progress; asserts that there is one.
GraphicsSession& Graphics();

}  // namespace korvep
