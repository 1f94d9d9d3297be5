// The vector length t: the edit field's text as the handler stores it, and
// its conversion at the start of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rankstep/rankstep_state.h"

namespace rankstep {

// The longest text the field's copy holds, in characters (code points).
inline constexpr std::size_t kVectorLengthTextLimit = 80;

inline constexpr const char* kVectorLengthOutOfRange =
    "Die Teilvektorlänge t muss zwischen 2 und 9 liegen";

// Edit1's change handler: stores the field's text (UTF-8), cut to its first
// 80 characters.
void edit1Change(RankstepState& state, std::string_view text);

// t of a run: 2 for an empty text, otherwise the text as a real (with the
// locale's decimal separator) truncated towards zero. Throws UserError for a
// text that is not a real, and for a t outside 2..9, the range of the
// quantile table.
std::int32_t vectorLengthOf(const std::string& text, std::string_view separator);

}  // namespace rankstep
