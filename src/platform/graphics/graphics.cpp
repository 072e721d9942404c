#include "platform/graphics/graphics.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graphics/cell_font.h"
#include "platform/graphics/font_registry.h"
#include "platform/graphics/png_writer.h"
#include "platform/graphics/raster.h"
#include "platform/graphics/screen.h"
#include "platform/graphics/screen_device.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// World to pixel: x = (wx - originX) * scaleX, y = (wy - originY) * scaleY, then rounded to the
// nearest pixel, halves up. Every world-coordinate call maps through here.
struct WorldMapping {
  double originX = 0.0;
  double scaleX = 1.0;
  double originY = 0.0;
  double scaleY = 1.0;

  double X(double wx) const { return (wx - originX) * scaleX; }
  double Y(double wy) const { return (wy - originY) * scaleY; }
  // The same where a double overflows; far points are only clipped, so the extra range is
  // what matters, not the digits.
  long double WideX(double wx) const {
    double x = X(wx);
    return std::isfinite(x) ? x : (static_cast<long double>(wx) - originX) * scaleX;
  }
  long double WideY(double wy) const {
    double y = Y(wy);
    return std::isfinite(y) ? y : (static_cast<long double>(wy) - originY) * scaleY;
  }
};

// A pixel coordinate as an int, rounded to nearest and held within the rasteriser's range.
int PixelOf(long double p) {
  constexpr long double kLimit = kRasterLimit;
  if (!(p > -kLimit)) return -kRasterLimit;  // NaN included; callers test finiteness first
  if (p > kLimit) return kRasterLimit;
  // In double, as lineto_w rounds the points it takes on its short path.
  return static_cast<int>(std::floor(static_cast<double>(p) + 0.5));
}

// Clips the segment to the square [-limit, limit]^2 (Liang and Barsky); false when nothing of
// it lies inside.
bool ClipToSquare(long double& x0, long double& y0, long double& x1, long double& y1,
                  long double limit) {
  long double t0 = 0.0L;
  long double t1 = 1.0L;
  const long double dx = x1 - x0;
  const long double dy = y1 - y0;
  // The part with p * t <= q survives.
  auto edge = [&](long double p, long double q) {
    if (p == 0.0L) return q >= 0.0L;
    long double r = q / p;
    if (p < 0.0L) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!edge(-dx, x0 + limit) || !edge(dx, limit - x0) || !edge(-dy, y0 + limit) ||
      !edge(dy, limit - y0)) {
    return false;
  }
  const long double sx = x0;
  const long double sy = y0;
  if (t1 < 1.0L) {
    x1 = std::clamp(sx + t1 * dx, -limit, limit);
    y1 = std::clamp(sy + t1 * dy, -limit, limit);
  }
  if (t0 > 0.0L) {
    x0 = std::clamp(sx + t0 * dx, -limit, limit);
    y0 = std::clamp(sy + t0 * dy, -limit, limit);
  }
  return true;
}

std::string Format(const char* format, double a) {
  char text[64];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

std::string Number(double value) {
  return Format("%g", value);
}

// A colour of 0..255, checked by the caller, as the pixel byte.
std::uint8_t ColourByte(std::int16_t colour) {
  return static_cast<std::uint8_t>(colour);
}

}  // namespace

// A window shows the picture while a long pass draws it: every so many drawing calls (a run of
// points, a far line, a feature's colour and start, a shape) the device is handed the screen and
// shows it when its clock says so. A count, not a clock, on the drawing side: one decrement per
// call; the runs of points are the hot path and are not touched per point.
constexpr int kCallsPerShowing = 64;

struct GraphicsSession::State {
  std::unique_ptr<ScreenDevice> device;
  Screen screen;
  bool graphics = false;
  WorldMapping map;
  std::uint8_t pen = 15;
  std::uint8_t textColour = 15;
  int textRow = 1;
  int textColumn = 1;
  // The current position: world, pixel, and rounded when it lies on the screen.
  double worldX = 0.0;
  double worldY = 0.0;
  double pixelX = 0.0;
  double pixelY = 0.0;
  int x = 0;
  int y = 0;
  bool onScreen = true;
  // A pixel p rounds onto the screen when lowX <= p < highX (and the same for y).
  double lowX = -0.5;
  double highX;
  double lowY = -0.5;
  double highY;
  FontRegistry fonts;
  // The last text puttext wrote into cells, and the screen's cell changes right after: while
  // both stay, writing the same text there again (a notice written again after the pen came
  // back inside the window) changes nothing, for the screen and for the device.
  struct WrittenText {
    int row = 0;
    int column = 0;
    std::uint8_t colour = 0;
    std::string text;
    std::uint64_t cellChanges = ~std::uint64_t{0};
  } lastText;
  ShortLines shortLines;
  FilledEllipses dotShapes;
  // Whether the box LinesThrough was last given maps onto the screen; forgotten with the mapping.
  struct BoxOnScreen {
    bool known = false;
    bool maps = false;
    float box[4] = {};
  } boxOnScreen;
  // Drawing calls left until the device is asked to show the picture (see Tick).
  int untilShown = kCallsPerShowing;

  State(std::unique_ptr<ScreenDevice> d, int width, int height)
      : device(std::move(d)),
        screen(width, height),
        highX(width - 0.5),
        highY(height - 0.5),
        shortLines(screen.pitch()),
        dotShapes(screen.pitch()) {}
  // A state of the same size with the tables of `lines` (made for the same pitch), no device.
  State(int width, int height, const ShortLines& lines)
      : screen(width, height),
        highX(width - 0.5),
        highY(height - 0.5),
        shortLines(lines),
        dotShapes(screen.pitch()) {}
  // A state over the pixels of `of`, with the tables of `lines` made for them, no device.
  State(Screen& of, const ShortLines& lines)
      : screen(of, 0, of.height()),
        highX(of.width() - 0.5),
        highY(of.height() - 0.5),
        shortLines(lines),
        dotShapes(screen.pitch()) {}

  // Draws from here on only in the rows from `first` up to `end`: a position outside them is
  // off the screen for the drawing calls, which clip to them.
  void LimitRows(int first, int end) {
    screen.LimitRows(first, end);
    lowY = screen.top() - 0.5;
    highY = screen.bottom() - 0.5;
    boxOnScreen = {};
    MoveTo(worldX, worldY);
  }

  void MoveTo(double wx, double wy) {
    worldX = wx;
    worldY = wy;
    pixelX = map.X(wx);
    pixelY = map.Y(wy);
    onScreen = pixelX >= lowX && pixelX < highX && pixelY >= lowY && pixelY < highY;
    if (onScreen) {
      x = static_cast<int>(pixelX + 0.5);
      y = static_cast<int>(pixelY + 0.5);
    }
  }
};

namespace {

// The picture is shown every kCallsPerShowing drawing calls (counted per run of points, never
// per point), so a device can show the map while it is drawn.
[[gnu::noinline]] void ShowNow(GraphicsSession::State& s) {
  s.untilShown = kCallsPerShowing;
  if (s.graphics && s.device != nullptr) s.device->Present(s.screen);
}

inline void Tick(GraphicsSession::State& s) {
  if (--s.untilShown <= 0) [[unlikely]]
    ShowNow(s);
}

// True while a trace or a fail hook watches the calls.
bool Watched(const GraphicsSession& g) {
  return g.trace != nullptr || g.failHook;
}

template <typename MakeLine>
[[gnu::noinline]] bool WatchCall(GraphicsSession& g, std::string_view call, MakeLine makeLine) {
  if (g.trace != nullptr) g.trace->push_back(makeLine());
  return g.failHook && g.failHook(call);
}

// Writes the trace line of a call and asks the fail hook; true when the call is to fail. The
// line is made out of line, so that an unwatched call costs one test.
template <typename MakeLine>
bool Watch(GraphicsSession& g, std::string_view call, MakeLine makeLine) {
  return Watched(g) && WatchCall(g, call, makeLine);
}

// The trace lines of the calls a dot makes (DrawDot makes them too).
std::string SetColourLine(std::int16_t colour) {
  return "setcolor " + std::to_string(colour);
}
std::string SetPosLine(double wx, double wy) {
  return "setpos_w " + Number(wx) + " " + Number(wy);
}
std::string ShapeLine(std::string_view name, std::int16_t fill, double wx1, double wy1, double wx2,
                      double wy2) {
  return std::string(name) + " " + std::to_string(fill) + " " + Number(wx1) + " " + Number(wy1) +
         " " + Number(wx2) + " " + Number(wy2);
}

// lineto_w's trace line and fail hook, out of the drawing's way.
[[gnu::noinline]] bool WatchLine(GraphicsSession& g, double wx, double wy) {
  return WatchCall(g, "lineto_w", [&] { return "lineto_w " + Number(wx) + " " + Number(wy); });
}

void DrawCell(Screen& screen, int row, int column, std::uint8_t code, std::uint8_t colour) {
  const std::uint8_t* glyph = CellGlyph(code);
  const int left = (column - 1) * kCellWidth;
  const int top = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    std::uint8_t* pixel = screen.row(top + r) + left;
    const unsigned bits = glyph[r];
    for (int c = 0; c < kCellWidth; ++c) {
      pixel[c] = (bits & (0x80u >> c)) != 0 ? colour : std::uint8_t{0};
    }
  }
}

// The segment from the current position to (wx, wy) when an end lies off the screen; the
// current position moves there in any case.
[[gnu::noinline]] std::int16_t LineOffScreen(GraphicsSession::State& s, double wx, double wy) {
  Tick(s);
  // Both ends above the rows drawn, or both below: their rows, and those of every pixel
  // between, lie there.
  const double py = s.map.Y(wy);
  if ((py < s.lowY && s.pixelY < s.lowY) || (py >= s.highY && s.pixelY >= s.highY)) {
    s.MoveTo(wx, wy);
    return 1;
  }
  long double x0 = s.map.WideX(s.worldX);
  long double y0 = s.map.WideY(s.worldY);
  long double x1 = s.map.WideX(wx);
  long double y1 = s.map.WideY(wy);
  s.MoveTo(wx, wy);
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    return 1;  // a point at infinity or not a number: nothing to draw
  }
  if (!ClipToSquare(x0, y0, x1, y1, static_cast<long double>(kRasterLimit))) return 1;
  DrawLine(s.screen, PixelOf(x0), PixelOf(y0), PixelOf(x1), PixelOf(y1), s.pen);
  return 1;
}

// A box of world corners in pixels; false when a corner is not a finite point.
// PixelBox's corners where one lies beyond the rasteriser's range in double.
[[gnu::noinline]] bool WidePixelBox(const GraphicsSession::State& s, double wx1, double wy1,
                                    double wx2, double wy2, int box[4]) {
  long double corners[4] = {s.map.WideX(wx1), s.map.WideY(wy1), s.map.WideX(wx2), s.map.WideY(wy2)};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(corners[i])) return false;
    box[i] = PixelOf(corners[i]);
  }
  return true;
}

bool PixelBox(const GraphicsSession::State& s, double wx1, double wy1, double wx2, double wy2,
              int box[4]) {
  // Most boxes lie within the rasteriser's range in double already: PixelOf's rounding, without
  // the wide path.
  const double near[4] = {s.map.X(wx1), s.map.Y(wy1), s.map.X(wx2), s.map.Y(wy2)};
  constexpr double kLimit = kRasterLimit;
  unsigned inRange = 1;
  for (double p : near) inRange &= static_cast<unsigned>(p > -kLimit) & (p <= kLimit);
  if (inRange == 0) return WidePixelBox(s, wx1, wy1, wx2, wy2, box);
  // floor(p + 0.5) of a p within the range: the truncation, one less where it rounded up.
  for (int i = 0; i < 4; ++i) {
    const double half = near[i] + 0.5;
    const int truncated = static_cast<int>(half);
    box[i] = truncated - static_cast<int>(static_cast<double>(truncated) > half);
  }
  return true;
}

}  // namespace

GraphicsSession::GraphicsSession(std::unique_ptr<ScreenDevice> device, int width, int height)
    : state_(new State(std::move(device), width, height)) {
  korvep::State().graphics = this;
}
GraphicsSession::GraphicsSession(Detached, std::unique_ptr<State> state)
    : state_(std::move(state)) {}
GraphicsSession::~GraphicsSession() {
  RunState& run = korvep::State();
  if (run.graphics == this) run.graphics = nullptr;
}
const Screen& GraphicsSession::screen() const {
  return state_->screen;
}
bool GraphicsSession::inGraphicsMode() const {
  return state_->graphics;
}

void GraphicsSession::SettleDevice() {
  if (state_->device != nullptr) state_->device->Settle();
}

std::string GraphicsSession::WriteScreenshot(const std::filesystem::path& file) const {
  const Screen& screen = state_->screen;
  return WritePalettePng(file, screen.pixels(), screen.width(), screen.height(), screen.pitch(),
                         screen.palette());
}

namespace {
// The layer this thread draws on, if any (LayerDrawing).
thread_local GraphicsSession* threadLayer = nullptr;
}  // namespace

void TellOperator(std::string_view note) {
  if (ScreenDevice* device = Graphics().state().device.get()) device->Tell(note);
}
void ShowLegendKinds(std::vector<LegendEntry> kinds) {
  if (ScreenDevice* device = Graphics().state().device.get()) device->Kinds(std::move(kinds));
}
void NoteSearchMade(LegendEntry search) {
  if (ScreenDevice* device = Graphics().state().device.get()) device->Searched(std::move(search));
}

GraphicsSession& Graphics() {
  if (threadLayer != nullptr) [[unlikely]]
    return *threadLayer;
  GraphicsSession* session = State().graphics;
  assert(session != nullptr && "no graphics session");
  return *session;
}

std::int16_t setvideomode(std::int16_t mode) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  std::string call = "setvideomode " + std::to_string(mode);
  if (Watch(g, call, [&] { return call; })) return 0;
  if (mode == kHighestResolutionMode) {
    s.screen.Clear();
    if (!s.graphics && s.device != nullptr && !s.device->Open(s.screen)) return 0;
    s.graphics = true;
    s.pen = 15;
    s.textColour = 15;
    s.textRow = 1;
    s.textColumn = 1;
    if (s.device != nullptr) s.device->Present(s.screen);
    return 1;
  }
  if (mode == kDefaultMode) {
    // The pixels stay, so that the graphics screen can still be written out.
    if (s.graphics && s.device != nullptr && !s.device->Close()) return 0;
    s.graphics = false;
    return 1;
  }
  return 0;
}

std::int16_t setwindow(std::int16_t invert, double wx1, double wy1, double wx2, double wy2) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watch(g, "setwindow", [&] {
        return "setwindow " + std::to_string(invert) + " " + Number(wx1) + " " + Number(wy1) + " " +
               Number(wx2) + " " + Number(wy2);
      })) {
    return 0;
  }
  double left = std::min(wx1, wx2);
  double right = std::max(wx1, wx2);
  // With the flag y grows upward: the larger limit is the top row.
  double top = invert != 0 ? std::max(wy1, wy2) : std::min(wy1, wy2);
  double bottom = invert != 0 ? std::min(wy1, wy2) : std::max(wy1, wy2);
  double spanX = right - left;
  double spanY = bottom - top;
  if (!(spanX != 0.0) || !(spanY != 0.0) || !std::isfinite(spanX) || !std::isfinite(spanY)) {
    return 0;  // equal limits, or not a number
  }
  s.map.originX = left;
  s.map.scaleX = (s.screen.width() - 1) / spanX;
  s.map.originY = top;
  s.map.scaleY = (s.screen.height() - 1) / spanY;
  s.boxOnScreen = {};
  s.MoveTo(s.worldX, s.worldY);
  return 1;
}

std::int16_t setcolor(std::int16_t colour) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watch(g, "setcolor", [&] { return SetColourLine(colour); })) return -1;
  if (colour < 0 || colour > 255) return -1;
  Tick(s);
  std::int16_t previous = s.pen;
  s.pen = ColourByte(colour);
  return previous;
}

std::int16_t settextcolor(std::int16_t colour) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watch(g, "settextcolor", [&] { return "settextcolor " + std::to_string(colour); })) {
    return -1;
  }
  if (colour < 0 || colour > 255) return -1;
  std::int16_t previous = s.textColour;
  s.textColour = ColourByte(colour);
  return previous;
}

void settextpos(std::int16_t row, std::int16_t column) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watch(g, "settextpos",
            [&] { return "settextpos " + std::to_string(row) + " " + std::to_string(column); })) {
    return;
  }
  s.textRow = std::max<int>(row, 1);
  s.textColumn = std::max<int>(column, 1);
}

namespace {

// puttext's work, once it is watched.
void PutText(GraphicsSession::State& s, std::string_view text) {
  const int row = s.textRow;
  const int column = s.textColumn;
  Screen& screen = s.screen;
  const int nextColumn = static_cast<int>(std::min<long long>(
      static_cast<long long>(column) + static_cast<long long>(text.size()), 1 << 30));
  // Cells are written only in rows drawn (a band of the screen writes none).
  if (row <= screen.rows() && (row - 1) * kCellHeight >= screen.top() &&
      row * kCellHeight <= screen.bottom()) {
    GraphicsSession::State::WrittenText& last = s.lastText;
    if (last.cellChanges == screen.cellChanges() && last.row == row && last.column == column &&
        last.colour == s.textColour && last.text == text) {
      s.textColumn = nextColumn;
      return;
    }
    // Cells are opaque; the text is cut at the right edge of the screen. A cell that still
    // shows its character in this colour has those very pixels already.
    const int fits = std::max(0, screen.columns() - column + 1);
    const int count = static_cast<int>(std::min<std::size_t>(text.size(), fits));
    for (int i = 0; i < count; ++i) {
      const auto code = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
      if (screen.CellHolds(row, column + i, code, s.textColour)) continue;
      DrawCell(screen, row, column + i, code, s.textColour);
      screen.SetCell(row, column + i, code, s.textColour);
    }
    last.row = row;
    last.column = column;
    last.colour = s.textColour;
    last.text.assign(text);
    last.cellChanges = screen.cellChanges();
  }
  s.textColumn = nextColumn;
  screen.NoteText(row, column, text);
  if (s.graphics && s.device != nullptr) {
    s.device->Text(row, column, text);
    s.device->Present(screen);
  }
}

}  // namespace

void puttext(std::string_view text) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watch(g, "puttext", [&] {
        return "puttext " + std::to_string(s.textRow) + " " + std::to_string(s.textColumn) + " " +
               std::string(text);
      })) {
    return;
  }
  PutText(s, text);
}

void setpos_w(double wx, double wy) {
  GraphicsSession& g = Graphics();
  if (Watch(g, "setpos_w", [&] { return SetPosLine(wx, wy); })) return;
  Tick(g.state());
  g.state().MoveTo(wx, wy);
}

std::int16_t lineto_w(double wx, double wy) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watched(g) && WatchLine(g, wx, wy)) [[unlikely]]
    return 0;
  const double px = s.map.X(wx);
  const double py = s.map.Y(wy);
  if (s.onScreen && px >= s.lowX && px < s.highX && py >= s.lowY && py < s.highY) [[likely]] {
    const int x = static_cast<int>(px + 0.5);
    const int y = static_cast<int>(py + 0.5);
    DrawLineInside(s.screen, s.shortLines, s.x, s.y, x, y, s.pen);
    s.worldX = wx;
    s.worldY = wy;
    s.pixelX = px;
    s.pixelY = py;
    s.x = x;
    s.y = y;
    return 1;
  }
  return LineOffScreen(s, wx, wy);
}

void TextPosition(int& row, int& column) {
  const GraphicsSession::State& s = Graphics().state();
  row = s.textRow;
  column = s.textColumn;
}

namespace {

// What the near lines read of the state, in locals: the pixel stores may alias the state for all
// the compiler knows.
struct NearDrawing {
  WorldMapping map;
  double lowX, highX, lowY, highY;
  Screen& screen;
  int textBottom;
  const ShortLines& lines;
  const ShortLines::NearLine* near;
  float xMin, xMax, yMin, yMax;
  bool watched;

  NearDrawing(GraphicsSession& g, float x0, float x1, float y0, float y1)
      : map(g.state().map),
        lowX(g.state().lowX),
        highX(g.state().highX),
        lowY(g.state().lowY),
        highY(g.state().highY),
        screen(g.state().screen),
        textBottom(g.state().screen.textBottom()),
        lines(g.state().shortLines),
        near(g.state().shortLines.NearTable()),
        xMin(x0),
        xMax(x1),
        yMin(y0),
        yMax(y1),
        watched(Watched(g)) {}
};

// Where the near lines go on from: the pixel (x, y) at `at`, in `colour`.
struct NearPen {
  int x, y;
  std::uint8_t* at;
  std::uint8_t colour;
};

// A longer line of NearRun, drawn as lineto_w draws it: the step from its first end to its last.
[[gnu::noinline]] std::ptrdiff_t FarLineStep(const NearDrawing& d, int x, int y, int nextX,
                                             int nextY, std::uint8_t colour) {
  DrawFarLineInside(d.screen, d.lines, x, y, nextX, nextY, colour);
  return (nextY - y) * static_cast<std::ptrdiff_t>(d.screen.pitch()) + (nextX - x);
}

// The lines through the points from the pen, while each point lies in the box, maps onto the
// screen and is clear of text: a near line drawn here from its entry, a longer one as lineto_w
// draws it. The number taken, `failed` when the fail hook failed the next. With `kMapTest` off
// the box is known to map onto the screen: the mapping is monotonic in each coordinate, so every
// point in the box maps between the corners' pixels.
template <bool kMapTest>
[[gnu::always_inline]] inline std::int32_t NearRun(GraphicsSession& g, const NearDrawing& d,
                                                   NearPen& pen, const PointsAt& points,
                                                   std::int32_t count, bool& failed) {
  // Locals again: the pixel stores may alias the structs.
  const WorldMapping map = d.map;
  const double lowX = d.lowX, highX = d.highX, lowY = d.lowY, highY = d.highY;
  const float xMin = d.xMin, xMax = d.xMax, yMin = d.yMin, yMax = d.yMax;
  const int textBottom = d.textBottom;
  const ShortLines::NearLine* const near = d.near;
  const bool watched = d.watched;
  const std::uint8_t colour = pen.colour;
  int x = pen.x;
  int y = pen.y;
  std::uint8_t* at = pen.at;
  const std::ptrdiff_t stride = points.stride;
  const std::uint8_t* xAt = points.x;
  const std::uint8_t* yAt = points.y;
  std::int32_t taken = 0;
  for (; taken < count; ++taken, xAt += stride, yAt += stride) {
    const float wx = PointsAt::Load(xAt);
    const float wy = PointsAt::Load(yAt);
    // Written so that a coordinate that is not a number leaves the box.
    if (!(wx >= xMin && wx <= xMax && wy >= yMin && wy <= yMax)) break;
    const double px = map.X(wx);
    const double py = map.Y(wy);
    if constexpr (kMapTest) {
      if (!(px >= lowX && px < highX && py >= lowY && py < highY)) break;
    }
    const int nextX = static_cast<int>(px + 0.5);
    const int nextY = static_cast<int>(py + 0.5);
    const int dx = nextX - x;
    const int dy = nextY - y;
    if (!ShortLines::Near(dx, dy)) [[unlikely]] {
      // A longer line, as lineto_w draws it; by the rows of text only within the table's reach
      // (its ends then lie at most one cell row apart).
      if (y < textBottom || nextY < textBottom) {
        if (!ShortLines::Covers(dx, dy) || !d.screen.ClearOfText(std::min(x, nextX), y, nextY)) {
          break;
        }
      }
      if (watched && WatchLine(g, wx, wy)) [[unlikely]] {
        failed = true;
        break;
      }
      // Out of the near lines' way: the state from memory, not from registers of their own.
      at += FarLineStep(d, x, y, nextX, nextY, colour);
      x = nextX;
      y = nextY;
      continue;
    }
    if (y < textBottom || nextY < textBottom) [[unlikely]] {
      if (!d.screen.ClearOfText(std::min(x, nextX), y, nextY)) break;
    }
    // The call this line stands for, as lineto_w writes and asks it.
    if (watched && WatchLine(g, wx, wy)) [[unlikely]] {
      failed = true;
      break;
    }
    const ShortLines::NearLine& line = near[ShortLines::NearEntry(dx, dy)];
    const std::ptrdiff_t step = line.step;
    DrawNearLine(at, line, colour);
    at += step;
    x = nextX;
    y = nextY;
  }
  pen.x = x;
  pen.y = y;
  pen.at = at;
  return taken;
}

// The pen of the state, for NearRun.
NearPen PenOf(GraphicsSession::State& s) {
  return {s.x, s.y, s.screen.pixels() + s.y * s.screen.pitch() + s.x, s.pen};
}

// The current position after near lines to (wx, wy) that ended at the pen.
void NearLinesEnded(GraphicsSession::State& s, const NearPen& pen, double wx, double wy) {
  s.worldX = wx;
  s.worldY = wy;
  s.pixelX = s.map.X(wx);
  s.pixelY = s.map.Y(wy);
  s.x = pen.x;
  s.y = pen.y;
}

template <bool kMapTest>
LinesTaken NearLinesThrough(GraphicsSession& g, const PointsAt& points, std::int32_t count,
                            float xMin, float xMax, float yMin, float yMax) {
  GraphicsSession::State& s = g.state();
  const NearDrawing d(g, xMin, xMax, yMin, yMax);
  NearPen pen = PenOf(s);
  bool failed = false;
  const std::int32_t taken = NearRun<kMapTest>(g, d, pen, points, count, failed);
  if (taken > 0) NearLinesEnded(s, pen, points.X(taken - 1), points.Y(taken - 1));
  return {taken, failed};
}

// The lines through the points from the current position while each point lies in the box
// and maps, as the current position does, above the rows drawn or below them: lines that draw
// nothing, where a band of the screen is drawn, or the screen itself is left.
LinesTaken LinesBesideRows(GraphicsSession& g, const PointsAt& points, std::int32_t count,
                           float xMin, float xMax, float yMin, float yMax) {
  GraphicsSession::State& s = g.state();
  const bool above = s.pixelY < s.lowY;
  if (!above && !(s.pixelY >= s.highY)) return {};
  const bool watched = Watched(g);
  const WorldMapping map = s.map;
  const double lowY = s.lowY, highY = s.highY;
  std::int32_t taken = 0;
  bool failed = false;
  for (; taken < count; ++taken) {
    const float wx = points.X(taken);
    const float wy = points.Y(taken);
    if (!(wx >= xMin && wx <= xMax && wy >= yMin && wy <= yMax)) break;
    const double py = map.Y(wy);
    if (above ? !(py < lowY) : !(py >= highY)) break;
    if (watched && WatchLine(g, wx, wy)) [[unlikely]] {
      failed = true;
      break;
    }
  }
  if (taken > 0) s.MoveTo(points.X(taken - 1), points.Y(taken - 1));
  return {taken, failed};
}

// True when every point of the box maps onto the screen (both corners do), asked once for each
// box and mapping: the box is the world window, the same for every line of a pass.
bool MapsOntoScreen(GraphicsSession::State& s, float xMin, float xMax, float yMin, float yMax) {
  GraphicsSession::State::BoxOnScreen& known = s.boxOnScreen;
  if (known.known && known.box[0] == xMin && known.box[1] == xMax && known.box[2] == yMin &&
      known.box[3] == yMax) [[likely]] {
    return known.maps;
  }
  const double x0 = s.map.X(xMin), x1 = s.map.X(xMax);
  const double y0 = s.map.Y(yMin), y1 = s.map.Y(yMax);
  known.maps = std::min(x0, x1) >= s.lowX && std::max(x0, x1) < s.highX &&
               std::min(y0, y1) >= s.lowY && std::max(y0, y1) < s.highY;
  known.box[0] = xMin;
  known.box[1] = xMax;
  known.box[2] = yMin;
  known.box[3] = yMax;
  known.known = true;
  return known.maps;
}

LinesTaken Lines(GraphicsSession& g, const PointsAt& points, std::int32_t count, float xMin,
                 float xMax, float yMin, float yMax) {
  GraphicsSession::State& s = g.state();
  if (!s.onScreen) {
    Tick(s);
    return LinesBesideRows(g, points, count, xMin, xMax, yMin, yMax);
  }
  if (!s.shortLines.hasNear()) return {};
  Tick(s);
  if (MapsOntoScreen(s, xMin, xMax, yMin, yMax)) {
    return NearLinesThrough<false>(g, points, count, xMin, xMax, yMin, yMax);
  }
  return NearLinesThrough<true>(g, points, count, xMin, xMax, yMin, yMax);
}

}  // namespace

// Out of line, the state in locals: bench/HISTORY.md ("Points in runs") says why.
[[gnu::noinline]] LinesTaken LinesThrough(const PointsAt& points, std::int32_t count, float xMin,
                                          float xMax, float yMin, float yMax) {
  return Lines(Graphics(), points, count, xMin, xMax, yMin, yMax);
}

namespace {

// StartLine's calls as they draw, each watched as it is.
std::int32_t StartHere(GraphicsSession& g, std::int16_t colour, const PointsAt& points,
                       std::int32_t count, float xMin, float xMax, float yMin, float yMax) {
  GraphicsSession::State& s = g.state();
  if (Watch(g, "setcolor", [&] { return SetColourLine(colour); })) return kColourFailed;
  if (colour < 0 || colour > 255) return kColourFailed;
  Tick(s);
  s.pen = ColourByte(colour);
  const double wx = points.X(0);
  const double wy = points.Y(0);
  if (!Watch(g, "setpos_w", [&] { return SetPosLine(wx, wy); })) {
    Tick(s);
    s.MoveTo(wx, wy);
  }
  const LinesTaken lines = Lines(g, points.From(1), count - 1, xMin, xMax, yMin, yMax);
  return lines.failed ? kLineFailed : lines.points;
}

// The line back to `first` as LinesThrough would take it, counted as the one lineto_w it stands
// for (which shows nothing of its own: no Tick).
LinesTaken Closing(GraphicsSession& g, const PointsAt& first, float xMin, float xMax, float yMin,
                   float yMax) {
  GraphicsSession::State& s = g.state();
  if (!s.onScreen || !s.shortLines.hasNear()) return {};
  if (MapsOntoScreen(s, xMin, xMax, yMin, yMax)) {
    return NearLinesThrough<false>(g, first, 1, xMin, xMax, yMin, yMax);
  }
  return NearLinesThrough<true>(g, first, 1, xMin, xMax, yMin, yMax);
}

}  // namespace

std::int32_t StartLine(std::int16_t colour, const PointsAt& points, std::int32_t count, float xMin,
                       float xMax, float yMin, float yMax) {
  GraphicsSession& g = Graphics();
  if (!g.plainCalls) return StartHere(g, colour, points, count, xMin, xMax, yMin, yMax);
  if (setcolor(colour) == -1) return kColourFailed;
  setpos_w(points.X(0), points.Y(0));
  const LinesTaken lines = LinesThrough(points.From(1), count - 1, xMin, xMax, yMin, yMax);
  return lines.failed ? kLineFailed : lines.points;
}

namespace {

// The end of a line after StartLine's calls took `taken` points: its closing line, when all
// were taken. False, with `next`, when it is not drawn whole.
bool EndLine(GraphicsSession& g, const LineFeature& line, std::int32_t taken, float xMin,
             float xMax, float yMin, float yMax, std::int32_t& next) {
  if (taken != line.count - 1) {
    next = taken;
    return false;
  }
  if (line.close) {
    const LinesTaken closing = Closing(g, line.points, xMin, xMax, yMin, yMax);
    if (closing.failed || closing.points == 0) {
      next = closing.failed ? kClosingFailed : taken;
      return false;
    }
  }
  return true;
}

// One line's calls of FeatureLines, each as it is.
bool FeatureLine(GraphicsSession& g, const LineFeature& line, float xMin, float xMax, float yMin,
                 float yMax, std::int32_t& next) {
  return EndLine(g, line,
                 StartHere(g, line.colour, line.points, line.count, xMin, xMax, yMin, yMax), xMin,
                 xMax, yMin, yMax, next);
}

// FeatureLines where a near table is had, the state in locals from one line to the next: each
// line's calls are those of FeatureLine, traced and asked of the fail hook as they are. A line
// that would show the picture (Tick), whose colour fails, whose first point is off the screen or
// whose setpos_w the hook fails goes on call by call.
template <bool kMapTest>
std::size_t LinesInLocals(GraphicsSession& g, const LineFeature* lines, std::size_t count,
                          float xMin, float xMax, float yMin, float yMax, std::int32_t& next) {
  GraphicsSession::State& s = g.state();
  const NearDrawing d(g, xMin, xMax, yMin, yMax);
  std::uint8_t* const pixels = s.screen.pixels();
  const std::ptrdiff_t pitch = s.screen.pitch();
  // setcolor, setpos_w and LinesThrough: a Tick each.
  constexpr int kTicks = 3;
  // The state as the last line left it, written when the loop ends or a line goes on call by
  // call.
  bool unwritten = false;
  NearPen lastPen{};
  double lastX = 0.0, lastY = 0.0;
  auto write = [&] {
    if (!unwritten) return;
    unwritten = false;
    s.pen = lastPen.colour;
    s.onScreen = true;
    NearLinesEnded(s, lastPen, lastX, lastY);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const LineFeature& line = lines[i];
    const double wx = line.points.X(0);
    const double wy = line.points.Y(0);
    const double px = d.map.X(wx);
    const double py = d.map.Y(wy);
    if (line.colour < 0 || line.colour > 255 || s.untilShown <= kTicks ||
        !(px >= d.lowX && px < d.highX && py >= d.lowY && py < d.highY)) {
      write();
      if (!FeatureLine(g, line, xMin, xMax, yMin, yMax, next)) return i;
      continue;
    }
    if (d.watched) [[unlikely]] {
      if (WatchCall(g, "setcolor", [&] { return SetColourLine(line.colour); })) {
        write();
        next = kColourFailed;
        return i;
      }
      if (WatchCall(g, "setpos_w", [&] { return SetPosLine(wx, wy); })) {
        // The pen stays where it was; setcolor made, the rest as StartLine makes it.
        write();
        Tick(s);
        s.pen = ColourByte(line.colour);
        const LinesTaken taken =
            Lines(g, line.points.From(1), line.count - 1, xMin, xMax, yMin, yMax);
        if (!EndLine(g, line, taken.failed ? kLineFailed : taken.points, xMin, xMax, yMin, yMax,
                     next)) {
          return i;
        }
        continue;
      }
    }
    s.untilShown -= kTicks;
    // setpos_w's rounding, as MoveTo rounds.
    const int x = static_cast<int>(px + 0.5);
    const int y = static_cast<int>(py + 0.5);
    NearPen pen{x, y, pixels + y * pitch + x, ColourByte(line.colour)};
    bool failed = false;
    const std::int32_t taken =
        NearRun<kMapTest>(g, d, pen, line.points.From(1), line.count - 1, failed);
    std::int32_t last = taken;  // the point the pen ends at
    std::int32_t stop = failed ? kLineFailed : taken;
    bool whole = taken == line.count - 1;
    if (whole && line.close) {
      whole = NearRun<kMapTest>(g, d, pen, line.points, 1, failed) == 1;
      if (whole) last = 0;
      if (failed) stop = kClosingFailed;
    }
    unwritten = true;
    lastPen = pen;
    lastX = line.points.X(last);
    lastY = line.points.Y(last);
    if (!whole) {
      write();
      next = stop;
      return i;
    }
  }
  write();
  return count;
}

}  // namespace

std::size_t FeatureLines(const LineFeature* lines, std::size_t count, float xMin, float xMax,
                         float yMin, float yMax, std::int32_t& next) {
  GraphicsSession& g = Graphics();
  if (g.plainCalls) {
    next = StartLine(lines[0].colour, lines[0].points, lines[0].count, xMin, xMax, yMin, yMax);
    return 0;
  }
  GraphicsSession::State& s = g.state();
  if (s.shortLines.hasNear()) {
    return MapsOntoScreen(s, xMin, xMax, yMin, yMax)
               ? LinesInLocals<false>(g, lines, count, xMin, xMax, yMin, yMax, next)
               : LinesInLocals<true>(g, lines, count, xMin, xMax, yMin, yMax, next);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!FeatureLine(g, lines[i], xMin, xMax, yMin, yMax, next)) return i;
  }
  return count;
}

namespace {

using ShapeRaster = void (*)(Screen&, int, int, int, int, std::uint8_t);

// A rectangle or an ellipse: the box in world coordinates in either corner order, filled or
// only its border.
std::int16_t DrawShape(std::string_view name, ShapeRaster filled, ShapeRaster border,
                       std::int16_t fill, double wx1, double wy1, double wx2, double wy2) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watch(g, name, [&] { return ShapeLine(name, fill, wx1, wy1, wx2, wy2); })) return 0;
  if (fill != kFillInterior && fill != kBorderOnly) return 0;
  Tick(s);
  int box[4];
  if (!PixelBox(s, wx1, wy1, wx2, wy2, box)) return 1;
  (fill == kFillInterior ? filled : border)(s.screen, box[0], box[1], box[2], box[3], s.pen);
  return 1;
}

}  // namespace

std::int16_t rectangle(std::int16_t fill, double wx1, double wy1, double wx2, double wy2) {
  return DrawShape("rectangle", FillRectangle, DrawRectangle, fill, wx1, wy1, wx2, wy2);
}

std::int16_t ellipse(std::int16_t fill, double wx1, double wy1, double wx2, double wy2) {
  return DrawShape("ellipse", FillEllipse, DrawEllipse, fill, wx1, wy1, wx2, wy2);
}

namespace {

// A dot's box mapped to pixels and filled: DrawDot's, and in a run of dots that of a box not
// wholly on the screen, or one the mapping takes far off it.
[[gnu::noinline]] void FillDotBox(GraphicsSession::State& s, const double box[4]) {
  int pixels[4];
  if (PixelBox(s, box[0], box[1], box[2], box[3], pixels)) {
    FillEllipse(s.screen, pixels[0], pixels[1], pixels[2], pixels[3], s.pen);
  }
}

}  // namespace

DotCalls DrawDot(std::int16_t colour, double wx, double wy, const double* box) {
  GraphicsSession& g = Graphics();
  if (g.plainCalls) {
    if (setcolor(colour) == -1) return DotCalls::kColourFailed;
    setpos_w(wx, wy);
    if (box != nullptr && ellipse(kFillInterior, box[0], box[1], box[2], box[3]) == 0) {
      return DotCalls::kShapeFailed;
    }
    return DotCalls::kMade;
  }
  // setcolor, setpos_w and ellipse as they draw, each watched as it is.
  GraphicsSession::State& s = g.state();
  if (Watch(g, "setcolor", [&] { return SetColourLine(colour); })) return DotCalls::kColourFailed;
  if (colour < 0 || colour > 255) return DotCalls::kColourFailed;
  Tick(s);
  s.pen = ColourByte(colour);
  if (!Watch(g, "setpos_w", [&] { return SetPosLine(wx, wy); })) {
    Tick(s);
    s.MoveTo(wx, wy);
  }
  if (box == nullptr) return DotCalls::kMade;
  if (Watch(g, "ellipse",
            [&] { return ShapeLine("ellipse", kFillInterior, box[0], box[1], box[2], box[3]); })) {
    return DotCalls::kShapeFailed;
  }
  Tick(s);
  FillDotBox(s, box);
  return DotCalls::kMade;
}

namespace {

// The trace lines and the fail hook's answers of a watched dot's three calls, in their order,
// up to the first that fails.
struct DotWatched {
  DotCalls failed = DotCalls::kMade;
  bool moves = true;  // setpos_w was not failed
};
[[gnu::noinline]] DotWatched WatchDot(GraphicsSession& g, std::int16_t colour, double wx, double wy,
                                      const double box[4]) {
  if (WatchCall(g, "setcolor", [&] { return SetColourLine(colour); })) {
    return {DotCalls::kColourFailed, false};
  }
  const bool moves = !WatchCall(g, "setpos_w", [&] { return SetPosLine(wx, wy); });
  if (WatchCall(g, "ellipse", [&] {
        return ShapeLine("ellipse", kFillInterior, box[0], box[1], box[2], box[3]);
      })) {
    return {DotCalls::kShapeFailed, moves};
  }
  return {DotCalls::kMade, moves};
}

// What drawing a run of dots reads, in locals: the pixel stores may alias the state for all the
// compiler knows. A box's corners go side by side: x1, y1, x2, y2, and x, y in pixels.
using Corners = float __attribute__((vector_size(16)));
using CornerTest = std::int32_t __attribute__((vector_size(16)));
using Pixel = double __attribute__((vector_size(16)));
using PixelTest = std::int64_t __attribute__((vector_size(16)));

// True when no lane of the test holds.
inline bool NoneOf(CornerTest test) {
#if defined(__SSE2__)
  return _mm_movemask_ps(std::bit_cast<__m128>(test)) == 0;
#else
  return (test[0] | test[1] | test[2] | test[3]) == 0;
#endif
}
// True when both lanes of both pixels lie from `low` up to below `size`.
inline bool OnScreen(Pixel first, Pixel second, Pixel low, Pixel size) {
#if defined(__SSE2__)
  const __m128d least = std::bit_cast<__m128d>(low);
  const __m128d high = std::bit_cast<__m128d>(size);
  const __m128d a = std::bit_cast<__m128d>(first);
  const __m128d b = std::bit_cast<__m128d>(second);
  const __m128d in = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(a, least), _mm_cmplt_pd(a, high)),
                                _mm_and_pd(_mm_cmpge_pd(b, least), _mm_cmplt_pd(b, high)));
  return _mm_movemask_pd(in) == 3;
#else
  const PixelTest in = (first >= low) & (first < size) & (second >= low) & (second < size);
  return (in[0] & in[1]) != 0;
#endif
}

class DotRun {
 public:
  DotRun(GraphicsSession::State& s, std::uint8_t pen, float radius, float xMin, float xMax,
         float yMin, float yMax)
      : state_(s),
        screen_(s.screen),
        pixels_(s.screen.pixels()),
        pitch_(s.screen.pitch()),
        shapes_(s.dotShapes),
        origin_{s.map.originX, s.map.originY},
        scale_{s.map.scaleX, s.map.scaleY},
        low_{0.0, static_cast<double>(s.screen.top())},
        size_{static_cast<double>(s.screen.width()), static_cast<double>(s.screen.bottom())},
        reach_{-radius, -radius, radius, radius},
        lower_{xMin, yMin, xMin, yMin},
        upper_{xMax, yMax, xMax, yMax},
        pen_(pen) {}

  // The box about (x, y), as the caller's box test has it: true when it passes (a coordinate
  // that is not a number passes it).
  bool Box(float x, float y, Corners& box) const {
    box = Corners{x, y, x, y} + reach_;
    return NoneOf((lower_ > box) | (box > upper_));
  }

  // Where FillEllipse of the box draws through the kept stores, as DrawDot draws it, when its
  // pixels lie wholly on the screen's rows drawn (as nearly every dot's do): false otherwise.
  struct Placed {
    int left, top, right, bottom;
  };
  bool Place(const Corners& box, Placed& placed) const {
    // PixelBox rounds p to floor(p + 0.5); from 0 up to the screen's size that is the
    // truncation, and the pixel lies on the screen (in its rows drawn, from low_ up to size_).
    const Pixel first = (Pixel{box[0], box[1]} - origin_) * scale_ + 0.5;
    const Pixel second = (Pixel{box[2], box[3]} - origin_) * scale_ + 0.5;
    if (!OnScreen(first, second, low_, size_)) return false;
    const int x1 = static_cast<int>(first[0]);
    const int y1 = static_cast<int>(first[1]);
    const int x2 = static_cast<int>(second[0]);
    const int y2 = static_cast<int>(second[1]);
    placed = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return placed.bottom - placed.top < kKeptShapeRows;
  }
  void Fill(const Placed& at) {
    // Right of every cell with text in its rows (a dot is seldom a cell tall) it touches none.
    if (at.top < screen_.textBottom() &&
        (at.bottom - at.top >= kCellHeight || !screen_.ClearOfText(at.left, at.top, at.bottom))) {
      screen_.Touch(at.left, at.top, at.right, at.bottom);
    }
    FillStores(pixels_ + at.top * pitch_ + at.left,
               shapes_.Of(at.right - at.left + 1, at.bottom - at.top + 1), pen_);
  }

  // The dots of `points`, up to `count`, while each box passes the test and lies on the screen's
  // rows drawn: the number drawn. The three calls of each count towards a showing before it is
  // drawn.
  //
  // The dots go kBlock at a time: the boxes and pixels of a block worked out first, then its
  // dots drawn, each loop with its own values at hand.
  std::int32_t FillAll(const PointsAt& points, std::int32_t count, int& untilShown) {
    constexpr std::int32_t kBlock = 64;
    Placed block[kBlock];
    const std::uint8_t* x = points.x;
    const std::uint8_t* y = points.y;
    std::int32_t i = 0;
    while (i < count) {
      const std::int32_t want = std::min(count - i, kBlock);
      std::int32_t placed = 0;
      for (Corners box; placed < want; ++placed, x += points.stride, y += points.stride) {
        if (!Box(PointsAt::Load(x), PointsAt::Load(y), box) || !Place(box, block[placed])) break;
      }
      for (std::int32_t k = 0; k < placed; ++k) {
        untilShown -= 3;
        if (untilShown <= 0) [[unlikely]] {
          // Due at the call that took it to 0; the calls after it count towards the next.
          const int after = -untilShown;
          ShowNow(state_);
          untilShown = state_.untilShown - after;
        }
        Fill(block[k]);
      }
      i += placed;
      if (placed < want) break;
    }
    return i;
  }

 private:
  GraphicsSession::State& state_;
  Screen& screen_;
  std::uint8_t* const pixels_;
  const std::ptrdiff_t pitch_;
  FilledEllipses& shapes_;
  const Pixel origin_;
  const Pixel scale_;
  const Pixel low_;   // the first column and row drawn
  const Pixel size_;  // the columns and the rows drawn, up to these
  const Corners reach_;
  const Corners lower_;
  const Corners upper_;
  const std::uint8_t pen_;
};

}  // namespace

DotsTaken DotsThrough(std::int16_t colour, const PointsAt& points, std::int32_t count, float radius,
                      float xMin, float xMax, float yMin, float yMax) {
  GraphicsSession& g = Graphics();
  if (g.plainCalls || colour < 0 || colour > 255) return {};
  GraphicsSession::State& s = g.state();
  const bool watched = Watched(g);
  const std::uint8_t pen = ColourByte(colour);
  DotRun run(s, pen, radius, xMin, xMax, yMin, yMax);
  int untilShown = s.untilShown;
  // The calls' counts towards a showing, each in its turn (see Tick).
  auto tick = [&] {
    if (--untilShown <= 0) [[unlikely]] {
      ShowNow(s);
      untilShown = s.untilShown;
    }
  };
  std::int32_t coloured = 0;  // dots whose setcolor was made
  std::int32_t moved = -1;    // the last dot whose setpos_w was made
  DotsTaken taken;
  std::int32_t i = 0;
  while (i < count) {
    if (!watched) {
      i += run.FillAll(points.From(i), count - i, untilShown);
      coloured = i;
      moved = i - 1;
      if (i == count) break;
    }
    // One dot, its calls one after another.
    Corners box;
    const float x = points.X(i);
    const float y = points.Y(i);
    if (!run.Box(x, y, box)) break;
    if (watched) {
      const double corners[4] = {box[0], box[1], box[2], box[3]};
      const DotWatched dot = WatchDot(g, colour, x, y, corners);
      if (dot.failed == DotCalls::kColourFailed) {
        taken.failed = dot.failed;
        break;
      }
      coloured = i + 1;
      tick();
      if (dot.moves) {
        tick();
        moved = i;
      }
      if (dot.failed == DotCalls::kShapeFailed) {
        taken.failed = dot.failed;
        break;
      }
    } else {
      coloured = i + 1;
      tick();
      tick();
      moved = i;
    }
    tick();
    DotRun::Placed placed;
    if (run.Place(box, placed)) {
      run.Fill(placed);
    } else {
      s.pen = pen;
      const double corners[4] = {box[0], box[1], box[2], box[3]};
      FillDotBox(s, corners);
    }
    ++i;
  }
  taken.dots = i;
  if (coloured > 0) s.pen = pen;
  s.untilShown = untilShown;
  if (moved >= 0) s.MoveTo(points.X(moved), points.Y(moved));
  return taken;
}

std::int16_t loadfonts(std::string_view pattern) {
  GraphicsSession& g = Graphics();
  if (Watch(g, "loadfonts", [&] { return "loadfonts " + std::string(pattern); })) return -1;
  int count = g.state().fonts.Load(Context().workDir, pattern);
  if (count <= 0) return -1;
  return static_cast<std::int16_t>(std::min(count, 32767));
}

std::int16_t selectfont(std::string_view options) {
  GraphicsSession& g = Graphics();
  if (Watch(g, "selectfont", [&] { return "selectfont " + std::string(options); })) return -1;
  return g.state().fonts.Select(options) ? 0 : -1;
}

void putfonttext(std::string_view text) {
  GraphicsSession& g = Graphics();
  GraphicsSession::State& s = g.state();
  if (Watch(g, "putfonttext", [&] { return "putfonttext " + std::string(text); })) return;
  if (!std::isfinite(s.pixelX) || !std::isfinite(s.pixelY)) return;
  const int x = PixelOf(s.pixelX);
  const int y = PixelOf(s.pixelY);
  // The registry reports the box of the glyphs it drew to the screen's cell tracking.
  const int advance = s.fonts.Draw(s.screen, x, y, text, s.pen);
  if (advance != 0 && s.map.scaleX != 0.0) {
    s.MoveTo(s.worldX + advance / s.map.scaleX, s.worldY);
  }
}

bool LayersPossible() {
  const GraphicsSession* g = korvep::State().graphics;
  return g != nullptr && threadLayer == nullptr && g->state_->graphics;
}

bool DrawingShown() {
  const GraphicsSession* g = korvep::State().graphics;
  return g != nullptr && g->state_->device != nullptr && g->state_->device->ShowsDrawing();
}

void ShowAsDrawn(std::shared_mutex& still) {
  GraphicsSession::State& s = Graphics().state();
  if (s.untilShown > 1) {
    --s.untilShown;
    return;
  }
  if (s.device != nullptr && !s.device->ShowDue()) {
    s.untilShown = kCallsPerShowing;
    return;
  }
  struct After {
    ScreenDevice* device;
    ~After() {
      if (device != nullptr) device->AfterShowing();
    }
  } after{s.graphics ? s.device.get() : nullptr};
  std::unique_lock hold(still);
  if (after.device != nullptr) after.device->Holding();
  ShowNow(s);
}

// What a layer starts from: the session's state that the drawing calls read, and its tables.
struct DrawingLayer::Start {
  WorldMapping map;
  std::uint8_t pen;
  std::uint8_t textColour;
  int textRow;
  int textColumn;
  double worldX, worldY;
  int width, height;
  const ShortLines* lines;  // the session's, never written after it is made
  bool plainCalls;
};

DrawingLayer::DrawingLayer(std::uint8_t clear, int textRows) : clear_(clear), textRows_(textRows) {
  const GraphicsSession::State& s = Graphics().state();
  start_ = std::make_unique<Start>(Start{s.map, s.pen, s.textColour, s.textRow, s.textColumn,
                                         s.worldX, s.worldY, s.screen.width(), s.screen.height(),
                                         &s.shortLines, Graphics().plainCalls});
}

DrawingLayer::~DrawingLayer() = default;

std::uint8_t DrawingLayer::UnusedColour(const std::vector<std::int32_t>& colours) {
  const std::uint8_t text = Graphics().state().textColour;
  for (int value = 255; value > 0; --value) {
    if (value != text && std::find(colours.begin(), colours.end(), value) == colours.end()) {
      return static_cast<std::uint8_t>(value);
    }
  }
  return 0;  // not reached: the colours are few
}

void DrawingLayer::Reset() {
  if (layer_ == nullptr) {
    layer_.reset(new GraphicsSession(
        GraphicsSession::Detached{},
        std::make_unique<GraphicsSession::State>(start_->width, start_->height, *start_->lines)));
    layer_->plainCalls = start_->plainCalls;
  }
  GraphicsSession::State& s = layer_->state();
  s.screen.Fill(clear_);
  s.screen.HoldCells(textRows_);
  events_.clear();
  s.screen.LogCellEvents(&events_);
  s.graphics = true;
  s.map = start_->map;
  s.boxOnScreen = {};
  s.pen = start_->pen;
  s.textColour = start_->textColour;
  s.textRow = start_->textRow;
  s.textColumn = start_->textColumn;
  s.lastText = {};
  s.MoveTo(start_->worldX, start_->worldY);
}

void DrawingLayer::PutCells() {
  if (layer_ == nullptr) return;  // nothing drawn
  GraphicsSession::State& on = Graphics().state();
  const GraphicsSession::State& from = layer_->state();
  for (const CellEvent& event : events_) {
    if (event.text) {
      on.textRow = event.y0;
      on.textColumn = event.x0;
      PutText(on, event.written);  // watched when it was written on the layer
    } else {
      on.screen.Touch(event.x0, event.y0, event.x1, event.y1);
    }
  }
  on.pen = from.pen;
  on.worldX = from.worldX;
  on.worldY = from.worldY;
  on.pixelX = from.pixelX;
  on.pixelY = from.pixelY;
  on.x = from.x;
  on.y = from.y;
  on.onScreen = from.onScreen;
}

void DrawingLayer::Watch(std::vector<std::string>* trace,
                         std::function<bool(std::string_view call)> failHook) {
  if (layer_ == nullptr) Reset();
  layer_->trace = trace;
  layer_->failHook = std::move(failHook);
}

void DrawingLayer::PutRows(int first, int end) {
  if (layer_ == nullptr) return;
  Graphics().state().screen.Overlay(layer_->state().screen, clear_, first, end);
}

LayerDrawing::LayerDrawing(DrawingLayer& layer) : previous_(threadLayer) {
  if (layer.layer_ == nullptr) layer.Reset();
  threadLayer = layer.layer_.get();
}

LayerDrawing::LayerDrawing(ScreenBand& band) : previous_(threadLayer) {
  threadLayer = band.band_.get();
}

ScreenBand::ScreenBand() {
  GraphicsSession::State& s = Graphics().state();
  band_.reset(
      new GraphicsSession(GraphicsSession::Detached{},
                          std::make_unique<GraphicsSession::State>(s.screen, s.shortLines)));
  Follow();
}

ScreenBand::~ScreenBand() = default;

void ScreenBand::Follow() {
  const GraphicsSession& session = Graphics();
  const GraphicsSession::State& from = *session.state_;
  GraphicsSession::State& s = band_->state();
  s.graphics = true;
  s.map = from.map;
  s.pen = from.pen;
  s.textColour = from.textColour;
  s.textRow = from.textRow;
  s.textColumn = from.textColumn;
  s.lastText = {};
  s.boxOnScreen = {};
  s.MoveTo(from.worldX, from.worldY);
  band_->plainCalls = session.plainCalls;
}

void ScreenBand::Draw(int first, int end, std::function<bool(std::string_view call)> failHook) {
  band_->state().LimitRows(first, end);
  band_->failHook = std::move(failHook);
}

void LimitDrawing(int first, int end) {
  Graphics().state().LimitRows(first, end);
}

int PixelRow(double wy) {
  const GraphicsSession::State& s = Graphics().state();
  const double y = s.map.Y(wy);
  if (!(y >= -1.0)) return -1;  // NaN included
  const int height = s.screen.height();
  if (y >= height) return height;
  return static_cast<int>(std::floor(y + 0.5));
}

LayerDrawing::~LayerDrawing() {
  threadLayer = previous_;
}

bool WorldPoint(double px, double py, double& wx, double& wy) {
  GraphicsSession* g = korvep::State().graphics;
  if (g == nullptr) return false;
  const WorldMapping& map = g->state().map;
  wx = map.originX + px / map.scaleX;
  wy = map.originY + py / map.scaleY;
  return true;
}

}  // namespace korvep
