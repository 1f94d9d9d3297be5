// How large a canvas draws a text, for drawings that place texts by their
// size (the fitted chart). The shells fill it from the font the pictures are
// drawn with; without one, estimatedTextMetrics errs on the large side.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

struct TextMetrics {
  std::function<int(std::string_view text, int points)> width;  // pixels
  std::function<int(int points)> lineHeight;                    // pixels
};

}  // namespace platform
