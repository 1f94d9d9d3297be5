// The draw log: one line per canvas operation, in call order, UTF-8.
//   clear | pen R G B | font-size P | font-color R G B | move X Y | line X Y
//   text X Y STRING | ellipse X1 Y1 X2 Y2 | message STRING
#pragma once

#include <ostream>
#include <string_view>

#include "platform/canvas.h"

namespace platform {

class DrawLogCanvas : public Canvas {
 public:
  explicit DrawLogCanvas(std::ostream& out) : out_(out) {}

  void clear() override;
  void setPenColor(Rgb color) override;
  void setFontSize(int points) override;
  void setFontColor(Rgb color) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void textOut(int x, int y, std::string_view text) override;
  void ellipse(int x1, int y1, int x2, int y2) override;

  // A run ended with an error: the message box text.
  void message(std::string_view text);

 private:
  std::ostream& out_;
};

}  // namespace platform
