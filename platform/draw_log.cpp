#include "platform/draw_log.h"

namespace platform {

namespace {
// A text on one log line: a line break inside would break the line format,
// so it is written as a blank (the canvas draws texts on one line anyway).
void writeText(std::ostream& out, std::string_view text) {
  for (const char c : text) out << (c == '\n' || c == '\r' ? ' ' : c);
}
}  // namespace

void DrawLogCanvas::clear() {
  out_ << "clear\n";
}

void DrawLogCanvas::setPenColor(Rgb c) {
  out_ << "pen " << int{c.r} << ' ' << int{c.g} << ' ' << int{c.b} << '\n';
}

void DrawLogCanvas::setFontSize(int points) {
  out_ << "font-size " << points << '\n';
}

void DrawLogCanvas::setFontColor(Rgb c) {
  out_ << "font-color " << int{c.r} << ' ' << int{c.g} << ' ' << int{c.b} << '\n';
}

void DrawLogCanvas::moveTo(int x, int y) {
  out_ << "move " << x << ' ' << y << '\n';
}

void DrawLogCanvas::lineTo(int x, int y) {
  out_ << "line " << x << ' ' << y << '\n';
}

void DrawLogCanvas::textOut(int x, int y, std::string_view text) {
  out_ << "text " << x << ' ' << y << ' ';
  writeText(out_, text);
  out_ << '\n';
}

void DrawLogCanvas::ellipse(int x1, int y1, int x2, int y2) {
  out_ << "ellipse " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << '\n';
}

void DrawLogCanvas::message(std::string_view text) {
  out_ << "message ";
  writeText(out_, text);
  out_ << '\n';
}

}  // namespace platform
