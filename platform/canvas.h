// The drawing vocabulary of both programs. The programs draw in window
// client coordinates (pixels, origin at the upper left corner, y downwards);
// a text is placed by its upper left corner. Implementations: the draw log
// (text lines), the raster canvas of the window and of the PNG output, and
// the fan-out that feeds several at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};

class Canvas {
 public:
  virtual ~Canvas() = default;
  // Erases the client area (the window's refresh).
  virtual void clear() = 0;
  virtual void setPenColor(Rgb color) = 0;
  virtual void setFontSize(int points) = 0;
  virtual void setFontColor(Rgb color) = 0;
  virtual void moveTo(int x, int y) = 0;
  // A line from the pen position to (x, y); the pen moves there.
  virtual void lineTo(int x, int y) = 0;
  virtual void textOut(int x, int y, std::string_view text) = 0;
  // An ellipse inside the bounding box (x1, y1) to (x2, y2).
  virtual void ellipse(int x1, int y1, int x2, int y2) = 0;
};

// Takes every call and draws nothing: a canvas for work that must not draw,
// and a base for canvases that watch only some calls.
class NullCanvas : public Canvas {
 public:
  void clear() override {}
  void setPenColor(Rgb) override {}
  void setFontSize(int) override {}
  void setFontColor(Rgb) override {}
  void moveTo(int, int) override {}
  void lineTo(int, int) override {}
  void textOut(int, int, std::string_view) override {}
  void ellipse(int, int, int, int) override {}
};

// Forwards every call to each of its canvases in turn.
class FanOutCanvas : public Canvas {
 public:
  void add(Canvas& canvas) { targets_.push_back(&canvas); }

  void clear() override {
    for (Canvas* c : targets_) c->clear();
  }
  void setPenColor(Rgb color) override {
    for (Canvas* c : targets_) c->setPenColor(color);
  }
  void setFontSize(int points) override {
    for (Canvas* c : targets_) c->setFontSize(points);
  }
  void setFontColor(Rgb color) override {
    for (Canvas* c : targets_) c->setFontColor(color);
  }
  void moveTo(int x, int y) override {
    for (Canvas* c : targets_) c->moveTo(x, y);
  }
  void lineTo(int x, int y) override {
    for (Canvas* c : targets_) c->lineTo(x, y);
  }
  void textOut(int x, int y, std::string_view text) override {
    for (Canvas* c : targets_) c->textOut(x, y, text);
  }
  void ellipse(int x1, int y1, int x2, int y2) override {
    for (Canvas* c : targets_) c->ellipse(x1, y1, x2, y2);
  }

 private:
  std::vector<Canvas*> targets_;
};

// A real as a pixel coordinate: truncated towards zero. Values beyond the
// 32-bit range (a marker of an extreme statistic) are held at its ends
// rather than wrapped, so they stay off the window.
int truncToPixel(long double value);

}  // namespace platform
