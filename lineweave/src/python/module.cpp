// The extension module `lineweave`: three functions that turn one raster image each into one SVG
// document. Each function converts its arguments, builds the picture, runs the converter and
// hands back the text (or writes the file); every failure reaches Python as an exception.

#include <atomic>
#include <new>
#include <string>
#include <variant>

#include "converter/convert.hpp"
#include "decode/decode.hpp"
#include "huemesh/fatal.hpp"
#include "huemesh/wide_multiply.hpp"
#include "python/args.hpp"
#include "python/errors.hpp"

namespace lineweave::python {
namespace {

constexpr const char* kFatalErrorFile = "src/python/module";

constexpr Signature kImageToSvg =
    make_signature("convert_image_to_svg_py", {"image_path", "out_path"}, 2, "Python binding");
constexpr Signature kRawImageToSvg =
    make_signature("convert_raw_image_to_svg", {"img_bytes", "img_format"}, 1, "");
constexpr Signature kPixelsToSvg =
    make_signature("convert_pixels_to_svg", {"rgba_pixels", "size"}, 2, "");

constexpr auto kImageToSvgDoc = docstring<kImageToSvg>();
constexpr auto kRawImageToSvgDoc = docstring<kRawImageToSvg>();
constexpr auto kPixelsToSvgDoc = docstring<kPixelsToSvg>();

[[noreturn]] void raise_exception(const char* message) {
  PyErr_SetString(PyExc_Exception, message);
  throw PythonErrorSet{};
}

PyObject* svg_text(const std::variant<SvgFile, ConvertFailure>& result) {
  if (std::holds_alternative<ConvertFailure>(result)) raise_exception("Failed to convert the image. ");
  const std::string text = std::get<SvgFile>(result).to_string();
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* convert_image_to_svg_py(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
  return guarded(module, [&]() -> PyObject* {
    const Arguments a = match_arguments(kImageToSvg, args, nargs, kwnames);
    const std::string image_path = to_text(a[0], kImageToSvg.names[0]);
    const std::string out_path = to_text(a[1], kImageToSvg.names[1]);
    const ConvertOptions options = to_options(a);
    if (const std::optional<ConvertFailure> failure =
            convert_image_to_svg(image_path, out_path, options)) {
      huemesh::fatal("converting the image file failed: \"" + failure->message + "\"",
                     kFatalErrorFile);
    }
    Py_RETURN_NONE;
  });
}

PyObject* convert_raw_image_to_svg(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  return guarded(module, [&]() -> PyObject* {
    const Arguments a = match_arguments(kRawImageToSvg, args, nargs, kwnames);
    std::vector<std::uint8_t> bytes = to_byte_list(a[0], kRawImageToSvg.names[0]);
    std::optional<std::string> word;
    if (!is_default(a[1])) word = to_text(a[1], kRawImageToSvg.names[1]);
    const ConvertOptions options = to_options(a);

    // A known word decides the format; otherwise the leading bytes do. Reading them from memory
    // cannot fail, so "Unrecognized image format. " never arises here.
    std::optional<decode::RgbaImage> decoded = decode::decode_bytes(bytes, word);
    if (!decoded) raise_exception("Failed to decode img_bytes. ");
    bytes = {};
    huemesh::ColorImage image{std::move(decoded->pixels), decoded->width, decoded->height};
    decoded.reset();
    return svg_text(convert(std::move(image), options));
  });
}

PyObject* convert_pixels_to_svg(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
  return guarded(module, [&]() -> PyObject* {
    const Arguments a = match_arguments(kPixelsToSvg, args, nargs, kwnames);
    std::size_t count = 0;
    std::vector<std::uint8_t> pixels = to_pixel_bytes(a[0], kPixelsToSvg.names[0], count);
    const auto [width, height] = to_size_pair(a[1], kPixelsToSvg.names[1]);
    const ConvertOptions options = to_options(a);

    // Two 64-bit sizes: their product may need 128 bits, and then it is printed in full.
    const huemesh::WideProduct expected = huemesh::mul_wide(width, height);
    if (expected.high != 0 || expected.low != count) {
      const std::string message =
          "Length of rgba_pixels does not match given image size. Expected " +
          huemesh::to_decimal_string(expected) + " (" + std::to_string(width) + " * " +
          std::to_string(height) + "), got " + std::to_string(count) + ". ";
      raise_exception(message.c_str());
    }
    huemesh::ColorImage image{std::move(pixels), static_cast<std::size_t>(width),
                              static_cast<std::size_t>(height)};
    return svg_text(convert(std::move(image), options));
  });
}

#define LINEWEAVE_FUNCTION(name) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(name))

PyMethodDef kFunctions[] = {
    {kImageToSvg.function, LINEWEAVE_FUNCTION(convert_image_to_svg_py),
     METH_FASTCALL | METH_KEYWORDS, kImageToSvgDoc.c_str()},
    {kRawImageToSvg.function, LINEWEAVE_FUNCTION(convert_raw_image_to_svg),
     METH_FASTCALL | METH_KEYWORDS, kRawImageToSvgDoc.c_str()},
    {kPixelsToSvg.function, LINEWEAVE_FUNCTION(convert_pixels_to_svg),
     METH_FASTCALL | METH_KEYWORDS, kPixelsToSvgDoc.c_str()},
    {nullptr, nullptr, 0, nullptr},
};

int traverse(PyObject* module, visitproc visit, void* arg) {
  Py_VISIT(module_state(module).fatal_error);
  return 0;
}

int clear(PyObject* module) {
  Py_CLEAR(module_state(module).fatal_error);
  return 0;
}

void free_module(void* module) { clear(static_cast<PyObject*>(module)); }

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "lineweave",
    "Turns raster images into SVG drawings of filled colour regions.",
    sizeof(ModuleState),
    nullptr,
    nullptr,
    traverse,
    clear,
    free_module,
};

// Sets the function as a module attribute and appends its name to __all__.
bool add_function(PyObject* module, PyMethodDef* def) {
  PyRef module_name(PyUnicode_FromString("lineweave"));
  if (!module_name) return false;
  PyRef function(PyCMethod_New(def, module, module_name.get(), nullptr));
  if (!function) return false;
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  PyObject* all = PyDict_GetItemString(dict, "__all__");  // borrowed
  if (all == nullptr) {
    PyRef created(PyList_New(0));
    if (!created || PyDict_SetItemString(dict, "__all__", created.get()) != 0) return false;
    all = created.get();  // the module dict holds it now
  }
  PyRef name(PyUnicode_FromString(def->ml_name));
  if (!name || PyList_Append(all, name.get()) != 0) return false;
  return PyModule_AddObjectRef(module, def->ml_name, function.get()) == 0;
}

// Set by the first successful initialisation: a second module object in the same process (after
// removing the first from sys.modules, or from a subinterpreter) is refused, as the host expects
// one module per process.
std::atomic<bool> initialised{false};

PyObject* init() {
  if (initialised.load()) {
    PyErr_SetString(PyExc_ImportError,
                    "lineweave may only be initialised once per process");
    return nullptr;
  }
  PyRef module(PyModule_Create2(&kModule, 1013));
  if (!module) return nullptr;
  ModuleState& state = module_state(module.get());
  state.fatal_error = new_fatal_error_class();
  if (state.fatal_error == nullptr ||
      PyModule_AddObjectRef(module.get(), "FatalInternalError", state.fatal_error) != 0) {
    return nullptr;
  }
  for (PyMethodDef* def = kFunctions; def->ml_name != nullptr; ++def) {
    if (!add_function(module.get(), def)) return nullptr;
  }
  initialised.store(true);
  return module.release();
}

}  // namespace
}  // namespace lineweave::python

PyMODINIT_FUNC PyInit_lineweave() {
  try {
    return lineweave::python::init();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (...) {
    PyErr_SetString(PyExc_ImportError, "lineweave failed to initialise");
    return nullptr;
  }
}
