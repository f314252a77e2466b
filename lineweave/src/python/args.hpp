#pragma once
// The binding layer's argument handling: the table of the tracing options, matching fast-call
// arguments to the parameters of a function (two leading ones, then the options), and
// converting each to its C++ value. Every converter throws PythonErrorSet with the Python error
// set; the TypeErrors of the argument converters carry the "argument '<name>': " prefix.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "converter/options.hpp"
#include "python/py_ref.hpp"

namespace lineweave::python {

// Conversions of one value, for the option table below: each raises PythonErrorSet with the
// error set and adds no argument prefix (the caller adds it).
// A str (or subclass) as UTF-8 text.
std::string to_utf8(PyObject* value);
// An integer 0 to 2^64 - 1.
std::uint64_t to_u64(PyObject* value);
// An integer in the signed 32-bit range.
std::int32_t to_i32(PyObject* value);
// An integer 0 to 2^32 - 1.
std::uint32_t to_u32(PyObject* value);
// A float, or any object that converts to one.
double to_f64(PyObject* value);

// One tracing option of the three functions: its parameter name and how its argument, given and
// not None, sets its field of ConvertOptions.
struct OptionParameter {
  const char* name;
  void (*read)(PyObject* value, ConvertOptions& options);
};

// The tracing options, in parameter order after each function's two leading parameters. The
// option words are compared exactly; any other text selects the default word's value. The type
// stub (lineweave-stubs/__init__.pyi) follows this table: test_stubs.py reads it.
inline constexpr std::array<OptionParameter, 11> kOptionParameters{{
    {"colormode",
     [](PyObject* v, ConvertOptions& o) {
       o.colormode = to_utf8(v) == "binary" ? ColorMode::Binary : ColorMode::Color;
     }},
    {"hierarchical",
     [](PyObject* v, ConvertOptions& o) {
       o.hierarchical =
           to_utf8(v) == "cutout" ? HierarchyMode::Cutout : HierarchyMode::Stacked;
     }},
    {"mode",
     [](PyObject* v, ConvertOptions& o) {
       const std::string word = to_utf8(v);
       o.mode = word == "none"      ? huemesh::PathMode::None
                : word == "polygon" ? huemesh::PathMode::Polygon
                                    : huemesh::PathMode::Spline;
     }},
    {"filter_speckle", [](PyObject* v, ConvertOptions& o) { o.filter_speckle = to_u64(v); }},
    {"color_precision", [](PyObject* v, ConvertOptions& o) { o.color_precision = to_i32(v); }},
    {"layer_difference",
     [](PyObject* v, ConvertOptions& o) { o.layer_difference = to_i32(v); }},
    {"corner_threshold",
     [](PyObject* v, ConvertOptions& o) { o.corner_threshold = to_i32(v); }},
    {"length_threshold",
     [](PyObject* v, ConvertOptions& o) { o.length_threshold = to_f64(v); }},
    {"max_iterations", [](PyObject* v, ConvertOptions& o) { o.max_iterations = to_u64(v); }},
    {"splice_threshold",
     [](PyObject* v, ConvertOptions& o) { o.splice_threshold = to_i32(v); }},
    {"path_precision", [](PyObject* v, ConvertOptions& o) { o.path_precision = to_u32(v); }},
}};

inline constexpr std::size_t kLeadingCount = 2;
inline constexpr std::size_t kParameterCount = kLeadingCount + kOptionParameters.size();

// One of the three functions: its name, its parameter names (its two leading parameters, of
// which the first `required` must be given, then the options of kOptionParameters), and the
// help text that follows its text signature ("" for none).
struct Signature {
  const char* function;
  std::array<const char*, kParameterCount> names;
  Py_ssize_t required;
  const char* help;
};

constexpr Signature make_signature(const char* function,
                                   std::array<const char*, kLeadingCount> leading,
                                   Py_ssize_t required, const char* help) {
  Signature s{function, {}, required, help};
  for (std::size_t i = 0; i < kLeadingCount; ++i) s.names[i] = leading[i];
  for (std::size_t i = 0; i < kOptionParameters.size(); ++i) {
    s.names[kLeadingCount + i] = kOptionParameters[i].name;
  }
  return s;
}

// Writes the docstring of a function in the interpreter's form into out, when not null, and
// returns its length: the text signature "name(a, b=None, colormode=None, ...)", where the
// required parameters have no default and every other one shows the default None, then
// "\n--\n\n" and the help text.
constexpr std::size_t write_docstring(const Signature& s, char* out) {
  std::size_t n = 0;
  const auto put = [&](const char* text) {
    for (; *text != '\0'; ++text, ++n) {
      if (out != nullptr) out[n] = *text;
    }
  };
  put(s.function);
  put("(");
  for (std::size_t p = 0; p < kParameterCount; ++p) {
    if (p > 0) put(", ");
    put(s.names[p]);
    if (static_cast<Py_ssize_t>(p) >= s.required) put("=None");
  }
  put(")\n--\n\n");
  put(s.help);
  return n;
}

// A docstring made at compile time, NUL-terminated.
template <std::size_t N>
struct Docstring {
  std::array<char, N> chars{};
  constexpr const char* c_str() const { return chars.data(); }
};

template <const Signature& S>
constexpr auto docstring() {
  Docstring<write_docstring(S, nullptr) + 1> text;
  write_docstring(S, text.chars.data());
  return text;
}

// The argument objects of a call, borrowed; null where an argument was not given.
using Arguments = std::array<PyObject*, kParameterCount>;

// Matches positional arguments by position and keyword arguments by exact name.
// Raises TypeError for surplus positional arguments, unknown keywords, a parameter given twice
// and missing required arguments, with the interpreter's own wording.
Arguments match_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames);

// True when the argument is absent or None (an option's default).
inline bool is_default(PyObject* value) { return value == nullptr || value == Py_None; }

// Conversions of one argument: a TypeError they raise carries the "argument '<name>': " prefix.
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

// The options of a call, arguments kLeadingCount onwards, read in parameter order by
// kOptionParameters; None or absent means the default.
ConvertOptions to_options(const Arguments& arguments);

}  // namespace lineweave::python
