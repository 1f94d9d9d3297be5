/*
 * Keeps the edit field's text and turns it into the run's t. edit1Change stores even a text that
 * is no number; vectorLengthOf judges it when a run starts, so the error arises there.
 */
#include "rankstep/vector_length.h"

#include <cmath>

#include "patterntest/chi_square.h"
#include "platform/text_to_number.h"
#include "platform/user_error.h"

namespace rankstep {

namespace {
bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

void edit1Change(RankstepState& state, std::string_view text) {
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    if (isContinuationByte(text[end])) continue;
    // Only a byte that starts a character gets here, so the cut keeps the 80th character's
    // continuation bytes.
    if (characters == kVectorLengthTextLimit) break;
    ++characters;
  }
  state.vectorLengthText.assign(text.substr(0, end));
}

std::int32_t vectorLengthOf(const std::string& text, std::string_view separator) {
  if (text.empty()) return 2;
  const long double truncated = std::trunc(platform::textToReal(text, separator));
  // Compared as a real: a huge value does not fit the integer it would be
  // truncated into.
  if (!(truncated >= patterntest::kSmallestTestedLength &&
        truncated <= patterntest::kLargestTestedLength))
    throw platform::UserError(kVectorLengthOutOfRange);
  return static_cast<std::int32_t>(truncated);
}

}  // namespace rankstep
