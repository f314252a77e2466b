/*
 * Turns the Python arguments of a binding call into C++ values. match_arguments places positional
 * and keyword arguments into a fixed array of parameter slots, and the converters then turn single
 * slots into text, bytes, pixel bytes, a size pair or ConvertOptions. Every failure sets a Python
 * error and throws PythonErrorSet. The public converters run inside converting, so a TypeError
 * they raise is reworded by prefix_argument_error to name the argument. The sequence converters
 * share require_sequence, reserve_bytes and for_each_item, which take lists, tuples and any other
 * sequence except str.
 */
#include "python/args.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "python/errors.hpp"

namespace lineweave::python {
namespace {

// Only for use once the Python error indicator is set; the boundary that catches this keeps that
// error as it is.
[[noreturn]] void raise_set() { throw PythonErrorSet{}; }

[[noreturn]] void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  raise_set();
}

[[noreturn]] void raise_wrong_type(PyObject* value, const char* wanted) {
  PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to '%s'",
               Py_TYPE(value)->tp_name, wanted);
  raise_set();
}

// Runs the conversion of one argument; a TypeError it raises gets the argument's prefix.
template <class Convert>
auto converting(const char* name, Convert&& convert) {
  try {
    return convert();
  } catch (const PythonErrorSet&) {
    // Only a TypeError is reworded; an OverflowError or ValueError passes on unchanged. Rethrowing
    // lets the boundary return null with the error still pending.
    prefix_argument_error(name);
    throw;
  }
}

std::string quoted_list(const std::vector<const char*>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Two names give "'a' and 'b'"; three give "'a', 'b', and 'c'", with a comma before the last
    // "and".
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += "'";
    out += names[i];
    out += "'";
  }
  return out;
}

PyRef index_of(PyObject* value) {
  // PyNumber_Index accepts int and objects with __index__, so a float is refused with a TypeError;
  // null means the error is already set.
  PyRef index(PyNumber_Index(value));
  if (!index) raise_set();
  return index;
}

long long to_long_long(PyObject* value) {
  const PyRef index = index_of(value);
  const long long v = PyLong_AsLongLong(index.get());
  // -1 is a valid result, so only PyErr_Occurred tells a failure apart, such as an OverflowError
  // for an int beyond long long.
  if (v == -1 && PyErr_Occurred()) raise_set();
  return v;
}

}  // namespace

std::uint64_t to_u64(PyObject* value) {
  const PyRef index = index_of(value);
  const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  // A negative int makes PyLong_AsUnsignedLongLong set OverflowError and return (unsigned)-1,
  // which is caught here.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) raise_set();
  return v;
}

std::int32_t to_i32(PyObject* value) {
  const long long v = to_long_long(value);
  // The range is checked after widening, so 2^31 passes to_long_long but is refused here with the
  // interpreter's wording.
  if (v > std::numeric_limits<std::int32_t>::max()) {
    raise(PyExc_OverflowError, "signed integer is greater than maximum");
  }
  if (v < std::numeric_limits<std::int32_t>::min()) {
    raise(PyExc_OverflowError, "signed integer is less than minimum");
  }
  return static_cast<std::int32_t>(v);
}

std::uint32_t to_u32(PyObject* value) {
  const std::uint64_t v = to_u64(value);
  if (v > std::numeric_limits<std::uint32_t>::max()) {
    raise(PyExc_OverflowError, "unsigned integer is greater than maximum");
  }
  return static_cast<std::uint32_t>(v);
}

double to_f64(PyObject* value) {
  // An exact float is read directly; any other object goes through PyFloat_AsDouble, where -1.0 is
  // ambiguous just as in to_long_long.
  if (PyFloat_CheckExact(value)) return PyFloat_AS_DOUBLE(value);
  const double v = PyFloat_AsDouble(value);
  if (v == -1.0 && PyErr_Occurred()) raise_set();
  return v;
}

std::string to_utf8(PyObject* value) {
  // PyUnicode_Check also accepts str subclasses, while bytes is refused with a TypeError naming
  // its type.
  if (!PyUnicode_Check(value)) raise_wrong_type(value, "str");
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value, &size);
  if (utf8 == nullptr) raise_set();
  // The explicit size keeps any embedded NUL characters in the result.
  return std::string(utf8, static_cast<std::size_t>(size));
}

namespace {

std::uint8_t to_u8(PyObject* value) {
  long v = 0;
  // An exact int skips PyNumber_Index; a huge one makes PyLong_AsLong set OverflowError with
  // CPython's own message.
  if (PyLong_CheckExact(value)) {
    v = PyLong_AsLong(value);
  } else {
    const PyRef index = index_of(value);
    v = PyLong_AsLong(index.get());
  }
  if (v == -1 && PyErr_Occurred()) raise_set();
  // A real -1 with no error pending falls through to here and is refused as below the minimum; 256
  // is refused as above the maximum.
  if (v < 0) raise(PyExc_OverflowError, "unsigned byte integer is less than minimum");
  if (v > 255) raise(PyExc_OverflowError, "unsigned byte integer is greater than maximum");
  return static_cast<std::uint8_t>(v);
}

// The sequences the list parameters accept: anything with sequence behaviour except str.
void require_sequence(PyObject* value) {
  // str passes PySequence_Check, so it is refused first with its own message.
  if (PyUnicode_Check(value)) raise(PyExc_TypeError, "a str is not accepted as a sequence");
  if (!PySequence_Check(value)) raise_wrong_type(value, "Sequence");
}

// Calls visit(item) for each item, in order. Lists are read by index with each item held, since
// a conversion may run Python code that changes the list.
template <class Visit>
void for_each_item(PyObject* sequence, Visit&& visit) {
  if (PyList_Check(sequence)) {
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(sequence); ++i) {
      // The size is read again on each pass, so a list that a conversion shrinks ends the loop
      // instead of being read out of bounds.
      const PyRef item = PyRef::borrow(PyList_GET_ITEM(sequence, i));
      visit(item.get());
    }
    return;
  }
  if (PyTuple_Check(sequence)) {
    // Tuples cannot change, so their items are passed borrowed.
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(sequence); ++i) visit(PyTuple_GET_ITEM(sequence, i));
    return;
  }
  const PyRef iterator(PyObject_GetIter(sequence));
  if (!iterator) raise_set();
  while (PyRef item{PyIter_Next(iterator.get())}) visit(item.get());
  // PyIter_Next returns null both at the end and on error; only a pending error means failure.
  if (PyErr_Occurred()) raise_set();
}

// Room to reserve for a sequence's items, each taking `bytes_per_item` bytes. Lists and tuples
// know their length; any other sequence's `__len__` is only a hint that may overstate (or fail),
// so no more than kTrustedHintBytes is reserved from it and the vector grows as items arrive.
std::size_t reserve_bytes(PyObject* sequence, std::size_t bytes_per_item) {
  // A list or tuple holds a pointer per item, so its length times 4 cannot overflow.
  if (PyList_Check(sequence)) {
    return static_cast<std::size_t>(PyList_GET_SIZE(sequence)) * bytes_per_item;
  }
  if (PyTuple_Check(sequence)) {
    return static_cast<std::size_t>(PyTuple_GET_SIZE(sequence)) * bytes_per_item;
  }
  constexpr std::size_t kTrustedHintBytes = std::size_t{1} << 20;
  const Py_ssize_t n = PyObject_LengthHint(sequence, 0);
  if (n < 0) {
    // A failing hint must not fail the call, so its error is dropped and nothing is reserved;
    // iterating reports any real error.
    PyErr_Clear();
    return 0;
  }
  // With 4 bytes per item the cap is 262144 items, which is 1 MiB.
  const std::size_t items =
      std::min(static_cast<std::size_t>(n), kTrustedHintBytes / bytes_per_item);
  return items * bytes_per_item;
}

void require_tuple_of(PyObject* value, Py_ssize_t length) {
  if (!PyTuple_Check(value)) raise_wrong_type(value, "tuple");
  if (PyTuple_GET_SIZE(value) != length) {
    // For example: "expected tuple of length 4, but got tuple of length 3".
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zd, but got tuple of length %zd",
                 length, PyTuple_GET_SIZE(value));
    raise_set();
  }
}

// The destructor releases the view on every exit from the scope, including a throw after the copy.
struct BufferView {
  Py_buffer view{};
  ~BufferView() { PyBuffer_Release(&view); }
};

}  // namespace

Arguments match_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
  constexpr auto kMax = static_cast<Py_ssize_t>(kParameterCount);
  // Checked before copying, so the copy into out stays within its kParameterCount slots.
  if (nargs > kMax) {
    PyErr_Format(PyExc_TypeError, "%s() takes from %zd to %zd positional arguments but %zd were given",
                 signature.function, signature.required, kMax, nargs);
    raise_set();
  }
  Arguments out{};
  for (Py_ssize_t i = 0; i < nargs; ++i) out[static_cast<std::size_t>(i)] = args[i];
  // Under the fast-call convention, keyword values follow the positional ones in args, hence
  // args[nargs + k] below.
  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
    std::size_t found = kParameterCount;
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      // Names are compared exactly; a keyword that is not a str never matches and is reported as
      // unexpected.
      if (PyUnicode_Check(keyword) &&
          PyUnicode_CompareWithASCIIString(keyword, signature.names[p]) == 0) {
        found = p;
        break;
      }
    }
    if (found == kParameterCount) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'",
                   signature.function, keyword);
      raise_set();
    }
    // This catches a parameter given both by position and by keyword.
    if (out[found] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'",
                   signature.function, signature.names[found]);
      raise_set();
    }
    out[found] = args[nargs + k];
  }
  std::vector<const char*> missing;
  // Only the first `required` slots must be filled; any later null slot means the default.
  for (Py_ssize_t p = 0; p < signature.required; ++p) {
    if (out[static_cast<std::size_t>(p)] == nullptr) missing.push_back(signature.names[p]);
  }
  if (!missing.empty()) {
    PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional argument%s: %s",
                 signature.function, missing.size(), missing.size() == 1 ? "" : "s",
                 quoted_list(missing).c_str());
    raise_set();
  }
  return out;
}

std::string to_text(PyObject* value, const char* name) {
  return converting(name, [&] { return to_utf8(value); });
}

std::vector<std::uint8_t> to_byte_list(PyObject* value, const char* name) {
  return converting(name, [&] {
    // Only bytes and bytearray take the buffer path; other buffer objects such as memoryview are
    // read item by item below.
    if (PyBytes_Check(value) || PyByteArray_Check(value)) {
      BufferView buffer;
      if (PyObject_GetBuffer(value, &buffer.view, PyBUF_SIMPLE) != 0) raise_set();
      const auto* data = static_cast<const std::uint8_t*>(buffer.view.buf);
      return std::vector<std::uint8_t>(data, data + buffer.view.len);
    }
    require_sequence(value);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(reserve_bytes(value, 1));
    for_each_item(value, [&](PyObject* item) { bytes.push_back(to_u8(item)); });
    return bytes;
  });
}

std::vector<std::uint8_t> to_pixel_bytes(PyObject* value, const char* name, std::size_t& count) {
  return converting(name, [&] {
    require_sequence(value);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(reserve_bytes(value, 4));
    for_each_item(value, [&](PyObject* item) {
      require_tuple_of(item, 4);
      for (Py_ssize_t c = 0; c < 4; ++c) bytes.push_back(to_u8(PyTuple_GET_ITEM(item, c)));
    });
    // Each tuple adds exactly four bytes, so the division is exact.
    count = bytes.size() / 4;
    return bytes;
  });
}

std::pair<std::uint64_t, std::uint64_t> to_size_pair(PyObject* value, const char* name) {
  return converting(name, [&] {
    require_tuple_of(value, 2);
    const std::uint64_t width = to_u64(PyTuple_GET_ITEM(value, 0));
    const std::uint64_t height = to_u64(PyTuple_GET_ITEM(value, 1));
    return std::pair{width, height};
  });
}

ConvertOptions to_options(const Arguments& arguments) {
  ConvertOptions options;
  for (std::size_t i = 0; i < kOptionParameters.size(); ++i) {
    PyObject* value = arguments[kLeadingCount + i];
    // A None or absent option leaves its field at the ConvertOptions default.
    if (is_default(value)) continue;
    const OptionParameter& option = kOptionParameters[i];
    // The option's own name becomes the TypeError prefix, for example "argument 'mode': ".
    converting(option.name, [&] { option.read(value, options); });
  }
  return options;
}

}  // namespace lineweave::python
