/*
 * Checks that drawing calls sent through a FanOutCanvas reach the DrawLogCanvas behind it and come
 * out as one text line per call, in call order, and that truncToPixel turns long double
 * coordinates into int pixels.
 */
#include "platform/draw_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace platform {
namespace {

TEST(DrawLog, OneLinePerOperationInTheContractFormat) {
  std::ostringstream out;
  DrawLogCanvas log(out);
  FanOutCanvas fan;
  fan.add(log);
  fan.clear();
  fan.setPenColor(kRed);
  fan.setPenColor(kRed);  // every call is logged, also a repeated one
  fan.setFontSize(14);
  fan.setFontColor({1, 2, 3});
  fan.moveTo(245, 260);
  fan.lineTo(-5, 70000);
  // The text's own two leading blanks follow the separating one, and the empty text below leaves a
  // line that ends in a blank.
  fan.textOut(285, 294, "  Kerndichteschätzer");
  fan.textOut(0, 0, "");
  fan.ellipse(197, 525, 203, 531);
  log.message("Datei nicht gefunden.");
  EXPECT_EQ(out.str(),
            "clear\n"
            "pen 255 0 0\n"
            "pen 255 0 0\n"
            "font-size 14\n"
            "font-color 1 2 3\n"
            "move 245 260\n"
            "line -5 70000\n"
            "text 285 294   Kerndichteschätzer\n"
            "text 0 0 \n"
            "ellipse 197 525 203 531\n"
            "message Datei nicht gefunden.\n");
}

TEST(TruncToPixel, TowardsZeroAndHeldAtTheRange) {
  EXPECT_EQ(truncToPixel(2.9L), 2);
  EXPECT_EQ(truncToPixel(-0.7L), 0);
  EXPECT_EQ(truncToPixel(-3.7L), -3);
  EXPECT_EQ(truncToPixel(1e30L), 2147483647);
  // Written as a difference because 2147483648 does not fit an int.
  EXPECT_EQ(truncToPixel(-1e30L), -2147483647 - 1);
}

}  // namespace
}  // namespace platform
