#pragma once
// The core's one way to fail: a broken precondition ends the call with a FatalError carrying the
// message and the source file it came from. Failures that are results are values, never this.

#include <cstddef>
#include <exception>
#include <string>

namespace huemesh {

class FatalError : public std::exception {
 public:
  FatalError(std::string message, const char* file);
  const char* what() const noexcept override;
  // The source file that raised the error, for example "src/path/walker".
  //
  // Each source file passes its own constant, kFatalErrorFile: the name of the module it belongs
  // to, which is not always the file's own name (a module whose code is spread over several
  // files reports one name from all of them, so moving code between its files changes nothing
  // users see). The name is part of the error's text: the Python boundary writes it to standard
  // error beside the message, and tests pin it (FatalError::file() in the core's tests, the
  // standard error of the module's tests), so changing one is a change of output.
  const char* file() const noexcept;

 private:
  std::string message_;
  const char* file_;
};

// Throws FatalError(message, file). Out of line so that call sites stay small.
[[noreturn]] void fatal(std::string message, const char* file);

// Raises "assertion failed: <text>" when ok is false.
inline void check(bool ok, const char* text, const char* file) {
  if (!ok) [[unlikely]] {
    fatal(std::string("assertion failed: ") + text, file);
  }
}

// Whether the invariants that the core's parts state are checked as they run: in debug builds
// and in the sanitizer and fuzz builds (which define HUEMESH_CHECK_INVARIANTS), where a broken
// one would otherwise pass silently. A check is written `if constexpr (kCheckInvariants)
// check(...)`, so that the release build does not even evaluate its condition.
#if defined(HUEMESH_CHECK_INVARIANTS) || !defined(NDEBUG)
inline constexpr bool kCheckInvariants = true;
#else
inline constexpr bool kCheckInvariants = false;
#endif

// "assertion `left == right` failed\n  left: <left>\n right: <right>".
[[noreturn]] void fatal_not_equal(const std::string& left, const std::string& right,
                                  const char* file);

// Raises fatal_not_equal with the two values when they differ.
template <class T>
inline void check_eq(T left, T right, const char* file) {
  if (left != right) [[unlikely]] {
    fatal_not_equal(std::to_string(left), std::to_string(right), file);
  }
}

// "index out of bounds: the len is <len> but the index is <index>" (byte and element lists).
[[noreturn]] void fatal_index(std::size_t index, std::size_t len, const char* file);

// "index out of bounds: <index> >= <len>" (bit writes).
[[noreturn]] void fatal_bit_index(std::size_t index, std::size_t len, const char* file);

// The failure of reading a value that is absent, such as a bit at or beyond the bit count.
[[noreturn]] void fatal_absent(const char* file);

// "attempt to divide by zero".
[[noreturn]] void fatal_divide_by_zero(const char* file);

// Element access with the list bounds message.
template <class Container>
inline auto& checked_at(Container& c, std::size_t index, const char* file) {
  if (index >= c.size()) [[unlikely]] fatal_index(index, c.size(), file);
  return c[index];
}

}  // namespace huemesh
