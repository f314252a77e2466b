#pragma once
// The module's boundary with the interpreter: nothing thrown in C++ gets past it.

#include "python/py_ref.hpp"

namespace lineweave::python {

// The module's state: the class of fatal internal errors.
struct ModuleState {
  PyObject* fatal_error = nullptr;
};

ModuleState& module_state(PyObject* module);

// A new class `lineweave.FatalInternalError`, derived from BaseException and not from Exception,
// so that `except Exception` in the host does not swallow a broken invariant.
PyObject* new_fatal_error_class();

// Raised with the error already set, by code that has set it.
struct PythonErrorSet {};

// Sets the Python error for the exception being handled: FatalError and any other C++ error
// become FatalInternalError after a line on standard error naming the source file,
// std::bad_alloc becomes MemoryError, PythonErrorSet keeps the error already set. Call only from
// a catch block.
void set_error_from_current_exception(PyObject* module) noexcept;

// Runs body (returning a new reference or null with the error set) so that no C++ exception
// leaves it.
template <class Body>
PyObject* guarded(PyObject* module, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    set_error_from_current_exception(module);
    return nullptr;
  }
}

// Replaces a pending TypeError (exactly that class) with "argument '<name>': <message>", the
// original as its cause; any other pending error is left as it is.
void prefix_argument_error(const char* name) noexcept;

}  // namespace lineweave::python
