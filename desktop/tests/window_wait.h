// Waiting in the window tests: events are processed meanwhile, so that a
// run's end reaches its window. The limit only keeps a broken build from
// hanging the test run; no test measures time with it.
#pragma once

#include <QTest>

#include "desktop/form_window.h"

namespace desktop::testing {

inline constexpr int kWaitLimitMs = 2 * 60 * 1000;

template <typename Condition>
bool waitUntil(Condition condition) {
  return QTest::qWaitFor(condition, kWaitLimitMs);
}

inline bool waitForRunEnd(const FormWindow& window) {
  return waitUntil([&window] { return !window.running(); });
}

}  // namespace desktop::testing
