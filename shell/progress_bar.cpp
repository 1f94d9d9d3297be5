/*
 * Draws a run's progress as one terminal line that is overwritten in place. A new phase draws at
 * once, while a step report stores the count and redraws only when it is due. drawn_ remembers
 * whether a line stands on the terminal, so finish and erase act on it once.
 */
#include "shell/progress_bar.h"

#include <unistd.h>

namespace shell {

namespace {
// Redrawing more often only costs time; the eye does not see it.
constexpr std::chrono::milliseconds kRedrawInterval{100};
constexpr int kBarWidth = 30;
}  // namespace

bool progressBarWanted(bool quiet) {
  return !quiet && ::isatty(STDERR_FILENO) == 1;
}

void ProgressBar::phase(const std::string& name, std::int64_t steps) {
  name_ = name;
  steps_ = steps;
  done_ = 0;
  draw();
}

void ProgressBar::progress(std::int64_t done) {
  done_ = done;
  const auto now = std::chrono::steady_clock::now();
  // The last step is drawn even inside the interval, or a quick phase would seem to stop short of
  // 100 %.
  if (now - lastDraw_ >= kRedrawInterval || (steps_ > 0 && done == steps_)) draw();
}

void ProgressBar::draw() {
  lastDraw_ = std::chrono::steady_clock::now();
  std::string line = "\r" + name_;
  if (steps_ > 0) {
    // The clamp keeps the string lengths below from going negative and wrapping to a huge size.
    // 1234 of 3085 gives 37020 / 3085 = 12 marks and 40 %.
    const std::int64_t done = done_ < 0 ? 0 : done_ > steps_ ? steps_ : done_;
    const auto filled = static_cast<int>(done * kBarWidth / steps_);
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
    const std::string percent = std::to_string(done * 100 / steps_);
    line += std::string(3 - percent.size(), ' ') + percent + " %  (" + std::to_string(done) +
            " / " + std::to_string(steps_) + ")";
  } else if (done_ > 0) {
    line += " " + std::to_string(done_);
  }
  line += "\x1b[K";  // erase what a longer earlier line left
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!drawn_) return;
  std::fputs("\n", out_);
  std::fflush(out_);
  drawn_ = false;
}

void ProgressBar::erase() {
  if (!drawn_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace shell
