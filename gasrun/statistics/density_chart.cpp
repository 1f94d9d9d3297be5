#include "gasrun/statistics/density_chart.h"

#include <cfenv>
#include <cmath>
#include <optional>
#include <vector>

#include "gasrun/statistics/estimates.h"
#include "platform/floating_point.h"
#include "platform/number_text.h"
#include "platform/user_error.h"

namespace gasrun {

namespace {

using platform::truncToPixel;

// Scales x into [1, 10) by divisions or multiplications by 10; returns the
// number of steps as a signed decade.
long double scaledToDecade(long double x, std::int32_t& e) {
  // The scaling loops end only for a positive finite value.
  if (!(x > 0.0L) || !std::isfinite(x)) throw platform::UserError(nonPositiveScaleMessage);
  e = 0;
  if (x >= 10.0L) {
    do {
      x = x / 10.0L;
      ++e;
    } while (!(x >= 1.0L && x < 10.0L));
  } else if (x < 1.0L) {
    do {
      x = x * 10.0L;
      --e;
    } while (!(x >= 1.0L && x < 10.0L));
  }
  return x;
}

// The step, count and pixel spacing of an axis of `pixels` pixels for the
// value range 0..v.
struct AxisTicks {
  long double step;
  std::int32_t count;
  std::int32_t spacing;
};

AxisTicks axisTicks(long double v, long double pixels) {
  platform::FloatingPointScope watch;
  const long double s = tickStep(v);
  const std::int32_t e = decadeExponent(v);
  AxisTicks ticks{};
  ticks.step = std::exp(static_cast<long double>(e) * std::log(10.0L)) * s;
  ticks.count = truncToPixel(v / ticks.step);
  ticks.spacing = truncToPixel((pixels / v) * ticks.step);
  return ticks;
}

}  // namespace

long double tickStep(long double x) {
  std::int32_t e = 0;
  const long double scaled = scaledToDecade(x, e);
  const int d = static_cast<int>(std::trunc(scaled));
  if (d == 1) return 0.2L;
  if (d <= 4) return 0.5L;
  return 1.0L;
}

std::int32_t decadeExponent(long double x) {
  std::int32_t e = 0;
  scaledToDecade(x, e);
  return e;
}

void drawDensityChart(platform::Canvas& canvas, const extendedvektor& intervals, std::int32_t K,
                      long double lambda, long double m, long double dx,
                      const std::string& separator, bool twoCores) {
  using platform::kBlack;
  using platform::kRed;

  // The exponential density; its first segment is the vertical axis. Each
  // point is checked before it is drawn, so a failure stops the curve there.
  long double x = 0.0L;
  canvas.moveTo(245, 260);
  for (int i = 0; i <= 400; ++i) {
    int y = 0;
    {
      platform::FloatingPointScope watch;
      y = 260 - truncToPixel(std::exp(-lambda * x) * 200.0L);
    }
    canvas.lineTo(245 + i, y);
    x = x + dx;
  }

  // The time axis.
  canvas.moveTo(245, 260);
  canvas.lineTo(645, 260);

  // The kernel density estimate, in red, at the same times: x advanced by dx
  // point by point, each addition's exceptions kept for its point; the
  // estimates computed all at once (on two cores), each point then checked
  // with the exceptions of its own computations before it is drawn, as if
  // computed there.
  std::vector<long double> xs(401, 0.0L);
  std::vector<int> stepRaised(401, 0);
  {
    std::fexcept_t before;
    std::fegetexceptflag(&before, FE_ALL_EXCEPT);
    x = 0.0L;
    for (std::size_t i = 1; i < xs.size(); ++i) {
      std::feclearexcept(FE_ALL_EXCEPT);
      x = x + dx;
      stepRaised[i] = std::fetestexcept(FE_ALL_EXCEPT);
      xs[i] = x;
    }
    std::fesetexceptflag(&before, FE_ALL_EXCEPT);
  }
  std::optional<KernelDensity> kernel;
  std::vector<PointEstimate> estimates;
  long double scale = 0.0L;
  int y0 = 0;
  {
    platform::FloatingPointScope watch;
    kernel.emplace(intervals, K);
    scale = 200.0L / lambda;
    estimates = estimateAt(*kernel, xs, twoCores);
    std::feraiseexcept(estimates[0].raised);
    y0 = 260 - truncToPixel(estimates[0].value * scale);
  }
  canvas.moveTo(245, y0);
  for (int i = 1; i <= 400; ++i) {
    const auto k = static_cast<std::size_t>(i);
    int y = 0;
    {
      platform::FloatingPointScope watch;
      std::feraiseexcept(stepRaised[k] | estimates[k].raised);
      y = 260 - truncToPixel(estimates[k].value * scale);
    }
    canvas.setPenColor(kRed);
    canvas.lineTo(245 + i, y);
  }

  // The legend.
  canvas.setPenColor(kBlack);
  canvas.moveTo(245, 300);
  canvas.setPenColor(kRed);
  canvas.lineTo(285, 300);
  canvas.setPenColor(kBlack);
  canvas.textOut(285, 294, "  Kerndichteschätzer");
  canvas.textOut(285, 312, "  Parametrisch geschätzte Dichtefunktion der Exponentialverteilung");
  canvas.moveTo(245, 320);
  canvas.lineTo(285, 320);

  // Ticks of the time axis.
  const AxisTicks time = axisTicks(m, 400.0L);
  int tx = 245 + time.spacing;
  long double v = time.step;
  for (std::int32_t k = 0; k < time.count; ++k) {
    canvas.moveTo(tx, 265);
    canvas.lineTo(tx, 260);
    canvas.textOut(tx - 15, 268, platform::tickLabel(v, separator));
    tx = tx + time.spacing;
    v = v + time.step;
  }

  // The unit of the time axis.
  canvas.textOut(655, 267, "[s]");

  // Ticks of the density axis.
  const AxisTicks density = axisTicks(lambda, 200.0L);
  int ty = 260 - density.spacing;
  v = density.step;
  for (std::int32_t k = 0; k < density.count; ++k) {
    canvas.moveTo(240, ty);
    canvas.lineTo(245, ty);
    canvas.textOut(200, ty - 7, platform::tickLabel(v, separator));
    ty = ty - density.spacing;
    v = v + density.step;
  }

  // The rate mark at the top of the density axis.
  canvas.moveTo(240, 60);
  canvas.lineTo(245, 60);
  canvas.textOut(210, 53, "[1/s]");
  canvas.textOut(250, 53, platform::rateLabel(lambda, separator));
  canvas.textOut(335, 53, "(= geschätztes Lamda)");
}

void drawDensityChartHeading(platform::Canvas& canvas) {
  canvas.textOut(200, 25, "Schätzungen der Dichtefunktion");
}

void drawEventTableHeading(platform::Canvas& canvas) {
  canvas.textOut(24, 350, "Anzahl Ereignisse");
}

void drawChartAndTableHeadings(platform::Canvas& canvas) {
  drawDensityChartHeading(canvas);
  drawEventTableHeading(canvas);
}

void drawEventTable(platform::Canvas& canvas, std::int32_t K, std::int32_t N,
                    const std::string& separator) {
  const auto line = [&canvas](int x1, int y1, int x2, int y2) {
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
  };
  line(80, 400, 80, 510);
  line(180, 400, 180, 510);
  line(130, 400, 130, 510);
  line(24, 430, 180, 430);
  line(24, 470, 180, 470);
  line(24, 510, 180, 510);
  canvas.textOut(24, 445, "Kollisionen");
  canvas.textOut(24, 485, "Reflexionen");
  canvas.textOut(90, 415, "Anzahl");
  canvas.textOut(140, 415, "Anteil");
  const auto k = static_cast<long double>(K);
  const auto n = static_cast<long double>(N);
  const auto reflections = static_cast<long double>(N - K);
  canvas.textOut(90, 445, platform::plainText(k, separator));
  canvas.textOut(140, 445, platform::plainText(k / n, separator));
  canvas.textOut(90, 485, platform::plainText(reflections, separator));
  canvas.textOut(140, 485, platform::plainText(reflections / n, separator));
}

}  // namespace gasrun
