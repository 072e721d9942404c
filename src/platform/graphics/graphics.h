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
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/points_at.h"
#include "platform/graphics/screen_device.h"

namespace korvep {

class Screen;
class ScreenDevice;
class FontRegistry;
class DrawingLayer;
class ScreenBand;
struct CellEvent;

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
// lineto_w through the points in order, for as long as each point lies in the caller's box (not
// below a lower limit, not above an upper one) and each line lies between two pixels on the
// screen clear of its text: the lines most of a map is made of (or, from a current position
// above or below the rows drawn, each line stays on that side). Each line is traced and asked of
// the fail hook as its lineto_w call. `points` is the number taken (the first one left is for
// the caller); `failed` when the fail hook failed the next one.
struct LinesTaken {
  std::int32_t points = 0;
  bool failed = false;
};
LinesTaken LinesThrough(const PointsAt& points, std::int32_t count, float xMin, float xMax,
                        float yMin, float yMax);
inline LinesTaken LinesThrough(const float* xs, const float* ys, std::int32_t count, float xMin,
                               float xMax, float yMin, float yMax) {
  return LinesThrough(PointsAt(xs, ys), count, xMin, xMax, yMin, yMax);
}
// A line's first calls: setcolor(colour), setpos_w at the first of the `count` points, then
// LinesThrough the points after it, as those calls make them, traced and asked of the fail hook
// as they are; in one go unless the session has plainCalls. The number of points LinesThrough
// took, or kColourFailed when setcolor failed (nothing else is called), kLineFailed when the
// fail hook failed a lineto_w.
inline constexpr std::int32_t kColourFailed = -1;
inline constexpr std::int32_t kLineFailed = -2;
std::int32_t StartLine(std::int16_t colour, const PointsAt& points, std::int32_t count, float xMin,
                       float xMax, float yMin, float yMax);
// A line for FeatureLines: its `count` points (two or more), its colour, and whether it is
// closed back to its first point.
struct LineFeature {
  PointsAt points;
  std::int32_t count;
  std::int16_t colour;
  bool close;
};
// StartLine's calls for each line in turn and, for a closed one whose points were all taken,
// the closing lineto_w to its first point as LinesThrough would take it, up to the first line
// not drawn whole so (one by one with plainCalls: StartLine's of the first line only). The lines
// drawn whole; for the next, in `next`, StartLine's result, or kClosingFailed when the fail hook
// failed the closing lineto_w.
inline constexpr std::int32_t kClosingFailed = -3;
std::size_t FeatureLines(const LineFeature* lines, std::size_t count, float xMin, float xMax,
                         float yMin, float yMax, std::int32_t& next);
std::int16_t rectangle(std::int16_t fill, double wx1, double wy1, double wx2, double wy2);
std::int16_t ellipse(std::int16_t fill, double wx1, double wy1, double wx2, double wy2);
// A dot's calls: setcolor(colour), setpos_w(wx, wy) and, when `box` (x1, y1, x2, y2) is given,
// ellipse(kFillInterior, box...), one after another up to the first that fails, as those calls
// make them, traced and asked of the fail hook as they are; in one go unless the session has
// plainCalls. Which call failed, if any.
enum class DotCalls : std::uint8_t { kMade, kColourFailed, kShapeFailed };
DotCalls DrawDot(std::int16_t colour, double wx, double wy, const double* box);
// DrawDot of colour, each point (x, y) and the box `radius` about it (x - radius, y - radius,
// x + radius, y + radius in float), dot after dot, for as long as each box lies
// in the caller's box (no corner below a lower limit or above an upper one): the dots of a
// map's marked sites. Each dot's calls are traced and asked of the fail hook as DrawDot's.
// `dots` is the number of dots made (the first one left is for the caller); `failed` which call
// of the next one the fail hook failed, the calls before it made. None are taken with the
// session's plainCalls, or a colour outside 0..255.
struct DotsTaken {
  std::int32_t dots = 0;
  DotCalls failed = DotCalls::kMade;
};
DotsTaken DotsThrough(std::int16_t colour, const PointsAt& points, std::int32_t count, float radius,
                      float xMin, float xMax, float yMin, float yMax);
std::int16_t loadfonts(std::string_view pattern);   // faces registered; negative when none
std::int16_t selectfont(std::string_view options);  // negative on failure
void putfonttext(std::string_view text);            // selected font, pen colour, transparent

// The inverse of the world mapping: the world point at pixel (px, py), fractions allowed (whole
// numbers are pixel centres). False when no session is in progress.
bool WorldPoint(double px, double py, double& wx, double& wy);

// What the program tells the operator beside the screen, to the device of the session in
// progress (ScreenDevice::Tell, Kinds and Searched).
void TellOperator(std::string_view note);
void ShowLegendKinds(std::vector<LegendEntry> kinds);
void NoteSearchMade(LegendEntry search);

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

  // Waits for the device to be had (ScreenDevice::Settle): a RunEnd when it cannot be.
  void SettleDevice();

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

  // Tests make DrawDot and StartLine make their calls one by one, the plain twin of making them
  // in one go.
  bool plainCalls = false;

  struct State;
  State& state() { return *state_; }

 private:
  friend class DrawingLayer;
  friend class ScreenBand;
  friend bool LayersPossible();
  friend bool DrawingShown();
  struct Detached {};
  GraphicsSession(Detached, std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// True when the session in progress may have its drawing done on layers (below): it is in the
// graphics mode, and this thread does not draw on a layer already.
bool LayersPossible();
// True when the session's device shows the picture while it is drawn (a window), which drawing
// on layers would show later.
bool DrawingShown();
// For drawing that goes onto the screen from layers: one drawing call's share of the showing, as
// the calls it stands for would have (every so many, the device is asked whether a showing is
// due, and then handed the screen). `still` is held while the device has the screen, so that no
// layer is put on it meanwhile, and only then. The device
// may end the run or give the drawing up from here, as from any drawing call.
void ShowAsDrawn(std::shared_mutex& still);

// Drawing on other threads. A layer is a session of its own over a screen of the session's
// size, with the session's world mapping, colours and text position as they stand when it is
// made; its pixels start out `clear`, a value the drawing never uses, and the cells of its first
// `textRows` rows (which must hold every intact cell of the session's, and every text written
// while the layer draws) are taken for intact, so that it logs every box drawn over them and
// every text written. The drawing calls of a thread go to a layer while a LayerDrawing of it
// lives there. Its screen is made, and its pixels cleared, by the thread that first draws on it
// (or resets it): making a layer on the session's thread costs only a copy of a few values.
//
// Putting the layer on the session in progress then leaves it as the same calls would have left
// it, when nothing was drawn on it in between. PutCells draws the logged boxes and texts on it in
// order (so that its cells and the texts shown change as they would have), and the pen and the
// current position become the layer's; PutRows puts the pixels the layer drew over the screen's,
// a band of rows at a time, those of the first `textRows` rows after PutCells. A text drawn again
// on the layer where the session's cells still held it draws the pixels that were there already.
// Layers may be put on the screen from any thread, one at a time for each row.
class DrawingLayer {
 public:
  DrawingLayer(std::uint8_t clear, int textRows);
  ~DrawingLayer();
  DrawingLayer(const DrawingLayer&) = delete;
  DrawingLayer& operator=(const DrawingLayer&) = delete;

  // A pixel value for `clear`: none of `colours`, the session's text colour or 0, which the
  // cells' texts draw in.
  static std::uint8_t UnusedColour(const std::vector<std::int32_t>& colours);

  // Back to nothing drawn, the state as it was when the layer was made; on any thread.
  void Reset();
  // The layer's calls from here on are traced into `trace` (when not null) and asked of
  // `failHook` (when set), as the session's own are; a Reset keeps them.
  void Watch(std::vector<std::string>* trace, std::function<bool(std::string_view call)> failHook);
  void PutCells();
  void PutRows(int first, int end);

 private:
  friend class LayerDrawing;
  struct Start;

  std::unique_ptr<GraphicsSession> layer_;  // made by the first Reset
  std::unique_ptr<Start> start_;
  std::vector<CellEvent> events_;
  std::uint8_t clear_;
  int textRows_;
};

// Drawing on the session's own screen from other threads, each in rows of its own. A band is a
// session of its own over the session's pixels, with its world mapping, line tables and state
// as they stand when it follows the session (made, or Follow, on the session's thread). It
// draws only in the rows it is given (Draw) and writes no text: a text written there changes
// no pixel and no cell, the rows of text being the session's. Bands drawn in rows apart, and
// the session itself limited to rows apart from theirs (LimitDrawing), leave every pixel as
// the calls made in its rows leave it, whatever the order of the threads.
class ScreenBand {
 public:
  ScreenBand();
  ~ScreenBand();
  ScreenBand(const ScreenBand&) = delete;
  ScreenBand& operator=(const ScreenBand&) = delete;

  // The session's pen, current position, text colour and text position as they stand now.
  void Follow();
  // From here on the band draws in the rows from `first` up to `end`, its calls asked of
  // `failHook` when it is set; on the thread that draws there.
  void Draw(int first, int end, std::function<bool(std::string_view call)> failHook);

 private:
  friend class LayerDrawing;
  std::unique_ptr<GraphicsSession> band_;
};

// The drawing calls of the session in progress draw only in the rows from `first` up to `end`
// (every row again: 0 and the screen's height), as a ScreenBand's do; a text is written only
// where its cells lie within them.
void LimitDrawing(int first, int end);
// The pixel row world y `wy` maps to, rounded as the drawing calls round it, held within -1 and
// the screen's height (-1 for NaN).
int PixelRow(double wy);

// The drawing calls of this thread go to `layer` (or `band`) for the scope's length.
class LayerDrawing {
 public:
  explicit LayerDrawing(DrawingLayer& layer);
  explicit LayerDrawing(ScreenBand& band);
  ~LayerDrawing();
  LayerDrawing(const LayerDrawing&) = delete;
  LayerDrawing& operator=(const LayerDrawing&) = delete;

 private:
  GraphicsSession* previous_;
};

// The session in progress; asserts that there is one.
GraphicsSession& Graphics();

}  // namespace korvep
