#pragma once
// The binding layer's argument handling: matching fast-call arguments to the thirteen
// parameters of a function, and converting each to its C++ value. Every converter throws
// PythonErrorSet with the Python error set; TypeErrors carry the "argument '<name>': " prefix.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "converter/options.hpp"
#include "python/py_ref.hpp"

namespace lineweave::python {

inline constexpr std::size_t kParameterCount = 13;

// The two leading parameters of a function and the number of them that are required; the
// eleven options follow.
struct Signature {
  const char* function;
  std::array<const char*, kParameterCount> names;
  Py_ssize_t required;
};

// The argument objects of a call, borrowed; null where an argument was not given.
using Arguments = std::array<PyObject*, kParameterCount>;

// Matches positional arguments by position and keyword arguments by exact name.
// Raises TypeError for surplus positional arguments, unknown keywords, a parameter given twice
// and missing required arguments, with the interpreter's own wording.
Arguments match_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames);

// True when the argument is absent or None (an option's default).
inline bool is_default(PyObject* value) { return value == nullptr || value == Py_None; }

// A str (or subclass) as UTF-8 text.
std::string to_text(PyObject* value, const char* name);

// Any sequence but str whose items are integers 0 to 255; bytes and bytearray are copied
// through the buffer protocol.
std::vector<std::uint8_t> to_byte_list(PyObject* value, const char* name);

// Any sequence but str of (r, g, b, a) tuples of integers 0 to 255, flattened; `count` is the
// number of pixels.
std::vector<std::uint8_t> to_pixel_bytes(PyObject* value, const char* name, std::size_t& count);

// A tuple of exactly two sizes (integers 0 to 2^64 - 1).
std::pair<std::uint64_t, std::uint64_t> to_size_pair(PyObject* value, const char* name);

// The eleven options, arguments 2 to 12, converted in order; None or absent means the default.
ConvertOptions to_options(const Arguments& arguments, const Signature& signature);

}  // namespace lineweave::python
