/*
 * Runs handlers that return or throw through guardRun and checks the ending and message it hands
 * back. Nothing may escape, not even a thrown int; cancelling is an ending of its own without a
 * message, apart from failure.
 */
#include "shell/run_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "platform/run_observer.h"
#include "platform/user_error.h"

namespace shell {
namespace {

TEST(GuardRun, EveryExceptionEndsTheHandlerWithAMessage) {
  struct Case {
    std::function<void()> handler;
    RunOutcome::Ending ending;
    std::string message;
  };
  // Reserving more than max_size throws std::length_error, not std::bad_alloc, yet must give the
  // same out-of-memory message. Texts taken from an exception gain a full stop; the int carries no
  // text to add.
  const Case cases[] = {
      {[] {}, RunOutcome::Ending::completed, ""},
      {[] { throw platform::UserError("Datei nicht gefunden"); }, RunOutcome::Ending::failed,
       "Datei nicht gefunden."},
      {[] { throw platform::UserError("Gleitkommaüberlauf"); }, RunOutcome::Ending::failed,
       "Gleitkommaüberlauf."},
      {[] { throw platform::RunCancelled{}; }, RunOutcome::Ending::cancelled, ""},
      {[] { throw std::bad_alloc(); }, RunOutcome::Ending::failed, "Zu wenig Arbeitsspeicher."},
      {[] { std::vector<long double>().reserve(std::vector<long double>().max_size() + 1); },
       RunOutcome::Ending::failed, "Zu wenig Arbeitsspeicher."},
      {[] { throw std::runtime_error("kaputt"); }, RunOutcome::Ending::failed,
       "Unerwarteter Fehler: kaputt."},
      {[] { throw 42; }, RunOutcome::Ending::failed, "Unerwarteter Fehler."},
  };
  for (const Case& c : cases) {
    const RunOutcome outcome = guardRun(c.handler);
    EXPECT_EQ(outcome.ending, c.ending) << c.message;
    EXPECT_EQ(outcome.message, c.message);
  }
}

}  // namespace
}  // namespace shell
