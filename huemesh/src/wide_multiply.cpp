#include "huemesh/wide_multiply.hpp"

#include <algorithm>
#include <array>

namespace huemesh {

std::string to_decimal_string(WideProduct v) {
  // Long division by 10 over four 32-bit digits, most significant first: each step's dividend,
  // remainder * 2^32 + digit, stays below 10 * 2^32 and fits in 64 bits.
  std::array<std::uint64_t, 4> digits = {v.high >> 32, v.high & 0xffffffffu, v.low >> 32,
                                         v.low & 0xffffffffu};
  std::string text;
  do {
    std::uint64_t remainder = 0;
    for (std::uint64_t& d : digits) {
      const std::uint64_t dividend = (remainder << 32) | d;
      d = dividend / 10;
      remainder = dividend % 10;
    }
    text.push_back(static_cast<char>('0' + remainder));
  } while (std::any_of(digits.begin(), digits.end(), [](std::uint64_t d) { return d != 0; }));
  std::reverse(text.begin(), text.end());
  return text;
}

}  // namespace huemesh
