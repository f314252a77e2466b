/*
 * Turns C++ failures into Python exceptions at the module boundary and rewrites argument
 * TypeErrors. set_error_from_current_exception sorts the exception in flight: PythonErrorSet keeps
 * the pending error, bad_alloc becomes MemoryError, and the rest go through report_fatal, which
 * prints a line to stderr and raises the FatalInternalError class held in the module state.
 * take_raised and set_raised hide the Python 3.12 change in the error API.
 */
#include "python/errors.hpp"

#include <cstdio>
#include <exception>
#include <new>

#include "huemesh/fatal.hpp"

namespace lineweave::python {
namespace {

constexpr const char* kFatalErrorFile = "src/python/errors";

void report_fatal(PyObject* module, const char* message, const char* file) noexcept {
  std::fprintf(stderr, "lineweave: fatal internal error in %s: %s\n", file, message);
  std::fflush(stderr);
  PyErr_SetString(module_state(module).fatal_error, message);
}

// The pending error as one object (3.12 dropped the type-value-traceback triple).
PyObject* take_raised() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
  return PyErr_GetRaisedException();
#else
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Normalising makes value an exception instance, which PyException_SetTraceback and the later
  // type check need.
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return value;
#endif
}

void set_raised(PyObject* exception) noexcept {
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(exception);
#else
  // PyErr_Restore steals all three references, so the type gets a new one and the passed exception
  // is consumed, as in the 3.12 branch.
  PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(exception))), exception,
                PyException_GetTraceback(exception));
#endif
}

}  // namespace

ModuleState& module_state(PyObject* module) {
  return *static_cast<ModuleState*>(PyModule_GetState(module));
}

PyObject* new_fatal_error_class() {
  return PyErr_NewExceptionWithDoc(
      "lineweave.FatalInternalError",
      "A broken internal invariant ended the call. Derived from BaseException, not Exception; "
      "the module stays usable.",
      PyExc_BaseException, nullptr);
}

void set_error_from_current_exception(PyObject* module) noexcept {
  try {
    // Rethrowing lets the catch clauses sort the exception by type; this works only while an
    // exception is being handled.
    throw;
  } catch (const PythonErrorSet&) {
    // Returning null with no pending error would break the call, so the lost error is reported as
    // fatal.
    if (!PyErr_Occurred()) report_fatal(module, "error indicator lost", kFatalErrorFile);
  } catch (const huemesh::FatalError& e) {
    report_fatal(module, e.what(), e.file());
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this clause must come before the general one.
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    report_fatal(module, e.what(), kFatalErrorFile);
  } catch (...) {
    report_fatal(module, "unknown C++ exception", kFatalErrorFile);
  }
}

void prefix_argument_error(const char* name) noexcept {
  if (!PyErr_Occurred()) return;
  PyRef original(take_raised());
  // The type test is exact, so subclasses of TypeError are restored unchanged.
  if (!original || Py_TYPE(original.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
    set_raised(original.release());
    return;
  }
  PyRef text(PyObject_Str(original.get()));
  if (!text) return;  // the error of str() is pending now
  PyRef message(PyUnicode_FromFormat("argument '%s': %U", name, text.get()));
  if (!message) return;
  // For example: "argument 'size': expected tuple of length 2, but got tuple of length 3".
  PyRef replacement(PyObject_CallOneArg(PyExc_TypeError, message.get()));
  if (!replacement) return;
  PyException_SetCause(replacement.get(), original.release());  // steals the reference
  set_raised(replacement.release());
}

}  // namespace lineweave::python
