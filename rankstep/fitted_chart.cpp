#include "rankstep/fitted_chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "patterntest/classification.h"
#include "platform/number_text.h"
#include "rankstep/stepwise_independence_tests.h"

namespace rankstep {

namespace {

constexpr int kMargin = 4;
constexpr int kSmall = 8;   // points of every text but the title
constexpr int kLarge = 14;  // points of the title
constexpr int kTickLength = 5;
constexpr int kLabelGap = 6;  // pixels between neighbouring labels

// A text's place: upper left corner and size.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
};

// Discards every operation: the tests of a fitted run draw no line of
// their own.
using DiscardingCanvas = platform::NullCanvas;

// The text cut at blanks into lines no wider than `width`; a single word
// wider than that stands on a line of its own.
std::vector<std::string> wrapped(std::string_view text, int width, int points,
                                 const TextMetrics& metrics) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string word(text.substr(start, end - start));
    std::string candidate = line;
    if (!candidate.empty()) candidate += ' ';
    candidate += word;
    if (!line.empty() && metrics.width(candidate, points) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// 1, 2 or 5 times a power of ten, the smallest not below `least`.
long double niceStep(long double least) {
  const long double decade = std::pow(10.0L, std::floor(std::log10(least)));
  for (const long double factor : {1.0L, 2.0L, 5.0L}) {
    if (factor * decade >= least) return factor * decade;
  }
  return 10.0L * decade;
}

// An integer with its thousands set apart by blanks, as the fixed chart
// writes "25 000".
std::string groupedInteger(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), " ");
  return value < 0 ? "-" + digits : digits;
}

// A linear map of [from, to] onto the pixels [first, last], rounded and held
// inside them.
struct Scale {
  long double from = 0, to = 1;
  int first = 0, last = 1;
  int operator()(long double v) const {
    const long double pixel = static_cast<long double>(first) +
                              (v - from) * static_cast<long double>(last - first) / (to - from);
    const long double low = std::min(first, last), high = std::max(first, last);
    return static_cast<int>(std::lround(std::clamp(pixel, low, high)));
  }
};

// The texts below the chart: the explanations of the frame, then the
// summary.
struct BottomText {
  std::string text;
  bool red = false;
};

std::vector<BottomText> bottomTexts(std::int32_t valueCount, std::int32_t testCount,
                                    std::int32_t outsideCount, const std::string& shareText) {
  return {
      {"Anzahl berücksichtigte Daten n (Start mit 1000 Daten; Datensatz x wird jeweils um 250 "
       "Daten erweitert)"},
      {"Rechts der roten Linie gilt k>5*t! (k = (n - (n mod t))/t)"},
      {"*Berechnet mit Excel Microsoft 2002 mit CHIINV für t! = 2!,...,6! und mit NORMVINV für "
       "7!,...,9!, gerundet auf drei Stellen"},
      {"Berechnungen wurden für " + platform::integerText(valueCount) +
           " Daten durchgeführt. Es wurden " + platform::integerText(testCount) +
           " Tests berechnet",
       true},
      {platform::integerText(outsideCount) +
           " Testwerte liegen ausserhalb des Annahmebandes (Anteil = " + shareText + ")",
       true},
  };
}

// Labels of a column placed as near their wanted tops as they can stand
// without overlapping, within [lowest top, highest bottom].
void stackLabels(std::vector<Box>& boxes, int topLimit, int bottomLimit) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    int top = std::max(boxes[i].top, topLimit);
    if (i > 0) top = std::max(top, boxes[i - 1].bottom() + 1);
    boxes[i].top = top;
  }
  for (std::size_t i = boxes.size(); i-- > 0;) {
    int bottom = std::min(boxes[i].bottom(), bottomLimit);
    if (i + 1 < boxes.size()) bottom = std::min(bottom, boxes[i + 1].top - 1);
    boxes[i].top = bottom - boxes[i].height;
  }
}

// The ticks of the n axis: the most labels, at 1, 2 or 5 times a power of
// ten apart, that stand side by side between leftLimit and rightLimit.
struct Tick {
  long double value = 0;
  int pixel = 0;
  std::string label;
  Box box;
};

std::vector<Tick> nTicks(const Scale& scale, int labelTop, int leftLimit, int rightLimit,
                         const TextMetrics& metrics) {
  const int height = metrics.lineHeight(kSmall);
  const long double range = scale.to - scale.from;
  for (int wanted = 10; wanted >= 1; --wanted) {
    const long double step = std::max(1.0L, niceStep(range / wanted));
    std::vector<Tick> ticks;
    for (long double i = std::ceil(scale.from / step); i * step <= scale.to; i += 1.0L) {
      Tick tick;
      tick.value = i * step;
      tick.pixel = scale(tick.value);
      tick.label = groupedInteger(static_cast<std::int64_t>(std::llround(tick.value)));
      const int width = metrics.width(tick.label, kSmall);
      // Held inside the limits; a label wider than they allow fails below.
      tick.box = {std::max(leftLimit, std::min(tick.pixel - width / 2, rightLimit - width)),
                  labelTop, width, height};
      ticks.push_back(std::move(tick));
    }
    bool apart = true;
    for (std::size_t i = 1; i < ticks.size() && apart; ++i)
      apart = ticks[i].box.left >= ticks[i - 1].box.right() + kLabelGap;
    for (const Tick& tick : ticks)
      apart = apart && tick.box.left >= leftLimit && tick.box.right() <= rightLimit;
    if (apart) return ticks;
  }
  return {};
}

// The ticks of the statistic axis: the most that keep a line of text and a
// gap between them.
std::vector<Tick> statisticTicks(const Scale& scale, std::string_view separator,
                                 const TextMetrics& metrics) {
  const int height = metrics.lineHeight(kSmall);
  const int pixels = scale.first - scale.last;  // the axis runs upwards
  const int wanted = std::max(1, pixels / (height + 4));
  const long double step = niceStep((scale.to - scale.from) / wanted);
  std::vector<Tick> ticks;
  for (long double i = std::ceil(scale.from / step); i * step <= scale.to; i += 1.0L) {
    Tick tick;
    tick.value = i * step;
    tick.pixel = scale(tick.value);
    tick.label = platform::plainText(tick.value, separator);
    tick.box = {0, tick.pixel - height / 2, metrics.width(tick.label, kSmall), height};
    ticks.push_back(std::move(tick));
  }
  return ticks;
}

// The statistic axis from the band and the tests' statistics, a little
// wider than the points, onto the plot's pixels from bottom to top.
Scale statisticScaleOf(const std::vector<TestPoint>& tests, long double lowerQuantile,
                       long double upperQuantile, int plotBottom, int plotTop) {
  long double low = lowerQuantile, high = upperQuantile;
  for (const TestPoint& test : tests) {
    low = std::min(low, test.statistic);
    high = std::max(high, test.statistic);
  }
  const long double pad = (high - low) * 0.04L;
  low = std::max(0.0L, low - pad);
  high = high + pad;
  return {low, high, plotBottom, plotTop};
}

// The n range of the tests spans the plot's width; a single test stands
// in the middle of one step either side.
Scale nScaleOf(const std::vector<TestPoint>& tests, int plotLeft, int plotRight) {
  long double firstN = tests.empty() ? kFirstPrefixLength : tests.front().n;
  long double lastN = tests.empty() ? kFirstPrefixLength : tests.back().n;
  if (lastN - firstN < 1.0L) {
    const long double halfStep = static_cast<long double>(kPrefixStep) / 2;
    firstN -= halfStep;
    lastN += halfStep;
  }
  return {firstN, lastN, plotLeft, plotRight};
}

// The tests' line, from the first test's point.
void drawTestsLine(platform::Canvas& canvas, const std::vector<TestPoint>& tests,
                   const Scale& nScale, const Scale& statisticScale) {
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const int x = nScale(tests[i].n);
    const int y = statisticScale(tests[i].statistic);
    if (i == 0)
      canvas.moveTo(x, y);
    else
      canvas.lineTo(x, y);
  }
}

// The explanations and, in red, the summary: one text a line from `top`,
// each flagged red or not.
void drawBottomLines(platform::Canvas& canvas,
                     const std::vector<std::pair<std::string, bool>>& lines, int top,
                     int lineHeight) {
  bool red = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].second != red) {
      red = lines[i].second;
      canvas.setFontColor(red ? platform::kRed : platform::kBlack);
    }
    canvas.textOut(kMargin, top + lineHeight * static_cast<int>(i), lines[i].first);
  }
  if (red) canvas.setFontColor(platform::kBlack);
}

double characterWidth(char32_t c) {
  if (c == ' ') return 0.3;
  if (c == 'M' || c == 'W' || c == 'm' || c == 'w') return 0.95;
  if (c >= 'A' && c <= 'Z') return 0.75;
  return 0.6;
}

int pixelSize(int points) {
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

}  // namespace

TextMetrics estimatedTextMetrics() {
  TextMetrics metrics;
  metrics.width = [](std::string_view text, int points) {
    double ems = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte of UTF-8
      ems += characterWidth(byte < 0x80 ? byte : U'\u00FC');
    }
    return static_cast<int>(std::ceil(ems * pixelSize(points))) + 1;
  };
  metrics.lineHeight = [](int points) {
    return static_cast<int>(std::ceil(pixelSize(points) * 1.25));
  };
  return metrics;
}

std::string drawFittedChart(platform::Canvas& canvas, std::int32_t t, std::int32_t valueCount,
                            const std::vector<TestPoint>& tests,
                            const extendedvektor& quantileTable, std::string_view separator,
                            const TextMetrics& metrics) {
  const int small = metrics.lineHeight(kSmall);
  const int large = metrics.lineHeight(kLarge);
  const int textWidth = kPictureWidth - 2 * kMargin;
  const long double lowerQuantile = quantileTable[static_cast<std::size_t>(t) - 1];
  const long double upperQuantile = quantileTable[static_cast<std::size_t>(t) + 7];
  std::int32_t outsideCount = 0;
  for (const TestPoint& test : tests) outsideCount += test.inside ? 0 : 1;
  const auto testCount = static_cast<std::int32_t>(tests.size());
  std::string shareText = shareTextOf(testCount, outsideCount, separator);

  // From the top, below the form's controls: the title, the caption of the
  // statistic axis, the plot.
  const std::vector<std::string> title =
      wrapped("Permutationstests für Teildatenvektoren x unterschiedlicher Länge n", textWidth,
              kLarge, metrics);
  const int titleTop = kControlsBottom + kMargin;
  const int captionTop = titleTop + large * static_cast<int>(title.size()) + 2;
  const int plotTop = captionTop + small + small / 2 + 2;

  // From the bottom: the texts below the chart, the n labels, the plot.
  std::vector<std::pair<std::string, bool>> bottomLines;
  for (const BottomText& bottom : bottomTexts(valueCount, testCount, outsideCount, shareText))
    for (std::string& line : wrapped(bottom.text, textWidth, kSmall, metrics))
      bottomLines.emplace_back(std::move(line), bottom.red);
  const int bottomTop = kPictureHeight - kMargin - small * static_cast<int>(bottomLines.size());
  const int nLabelTop = bottomTop - 4 - small;
  const int plotBottom = nLabelTop - kTickLength - 3;

  const Scale statisticScale =
      statisticScaleOf(tests, lowerQuantile, upperQuantile, plotBottom, plotTop);
  std::vector<Tick> statisticLabels = statisticTicks(statisticScale, separator, metrics);

  // Left of the plot the statistic labels, right of it the band's labels.
  int labelWidth = 0;
  for (const Tick& tick : statisticLabels) labelWidth = std::max(labelWidth, tick.box.width);
  const int plotLeft = kMargin + labelWidth + kLabelGap;
  std::vector<std::string> bandTexts = {
      "0.975-Quantil*: " + platform::plainText(upperQuantile, separator), "Annahmebereich",
      "0.025-Quantil*: " + platform::plainText(lowerQuantile, separator)};
  int columnWidth = metrics.width("n", kSmall);
  for (const std::string& text : bandTexts)
    columnWidth = std::max(columnWidth, metrics.width(text, kSmall));
  const int plotRight = kPictureWidth - kMargin - columnWidth - kLabelGap;

  const Scale nScale = nScaleOf(tests, plotLeft, plotRight);

  canvas.setFontSize(kLarge);
  for (std::size_t i = 0; i < title.size(); ++i)
    canvas.textOut(kMargin, titleTop + large * static_cast<int>(i), title[i]);
  canvas.setFontSize(kSmall);
  canvas.textOut(kMargin, captionTop, "Testwerte");

  // Axes and band.
  const auto line = [&canvas](int x1, int y1, int x2, int y2) {
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
  };
  line(plotLeft, plotTop, plotLeft, plotBottom);
  line(plotLeft, plotBottom, plotRight, plotBottom);
  const int upperY = statisticScale(upperQuantile);
  const int lowerY = statisticScale(lowerQuantile);
  line(plotLeft, upperY, plotRight, upperY);
  line(plotLeft, lowerY, plotRight, lowerY);

  // The red line where k = n div t reaches 5 t!, when the tests reach it.
  const long double redN = 5.0L * patterntest::factorial(t) * t;
  if (!tests.empty() && redN >= nScale.from && redN <= nScale.to) {
    const int x = nScale(redN);
    canvas.setPenColor(platform::kRed);
    line(x, plotTop, x, plotBottom);
    canvas.setPenColor(platform::kBlack);
  }

  // Statistic labels, right-aligned against their ticks.
  for (Tick& tick : statisticLabels) {
    line(plotLeft - 4, tick.pixel, plotLeft, tick.pixel);
    canvas.textOut(plotLeft - kLabelGap - tick.box.width, tick.box.top, tick.label);
  }

  // n labels, when there are tests.
  if (!tests.empty()) {
    for (const Tick& tick : nTicks(nScale, nLabelTop, kMargin, plotRight + 4, metrics)) {
      line(tick.pixel, plotBottom, tick.pixel, plotBottom + kTickLength);
      canvas.textOut(tick.box.left, tick.box.top, tick.label);
    }
  }
  canvas.textOut(plotRight + kLabelGap, nLabelTop, "n");

  // The band's labels beside its lines, moved apart where the band is thin.
  const int middleY = (upperY + lowerY) / 2;
  std::vector<Box> bandBoxes;
  for (const int y : {upperY, middleY, lowerY}) bandBoxes.push_back({0, y - small / 2, 0, small});
  stackLabels(bandBoxes, plotTop - small / 2, plotBottom + small / 2);
  for (std::size_t i = 0; i < bandTexts.size(); ++i)
    canvas.textOut(plotRight + kLabelGap, bandBoxes[i].top, bandTexts[i]);

  drawTestsLine(canvas, tests, nScale, statisticScale);
  drawBottomLines(canvas, bottomLines, bottomTop, small);
  return shareText;
}

void runTestsWithFittedChart(RankstepState& state, platform::Canvas& canvas,
                             const extendedvektor& quantileTable, std::string_view separator,
                             platform::RunObserver& observer, RunResult& result,
                             const TextMetrics& metrics) {
  DiscardingCanvas noLine;
  runTests(state, noLine, quantileTable, separator, observer, result);
  result.shareText = drawFittedChart(canvas, state.vectorLength, state.valueCount, result.tests,
                                     quantileTable, separator, metrics);
}

}  // namespace rankstep
