// The array types shared by both programs. Data series hold their values
// from index 1; index 0 is not part of the data.
#pragma once

#include <cstdint>
#include <vector>

using extendedvektor = std::vector<long double>;
using realmatrix = std::vector<extendedvektor>;
using integervektor = std::vector<std::int32_t>;
using integermatrix = std::vector<integervektor>;
