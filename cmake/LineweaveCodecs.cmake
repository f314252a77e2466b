# Finds the codec libraries of the image intake. When any is missing, configuration stops with one
# message that names every missing library with its Debian package, instead of stopping at the
# first one. Included by lineweave/src/decode/CMakeLists.txt, so the imported targets (PNG::PNG,
# JPEG::JPEG, GIF::GIF, TIFF::TIFF, PkgConfig::WEBP) and STB_INCLUDE_DIRS belong to that folder.

set(_lineweave_missing "")

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  list(APPEND _lineweave_missing "pkg-config (the tool that finds libwebp and stb): pkg-config")
endif()
# Each entry: the CMake package, then what the message says of it (library, formats: package).
foreach(_lineweave_codec IN ITEMS "PNG|libpng (PNG): libpng-dev" "JPEG|libjpeg (JPEG): libjpeg-dev"
                                  "GIF|giflib (GIF): libgif-dev" "TIFF|libtiff (TIFF): libtiff-dev")
  string(REPLACE "|" ";" _lineweave_codec "${_lineweave_codec}")
  list(GET _lineweave_codec 0 _lineweave_package)
  list(GET _lineweave_codec 1 _lineweave_line)
  find_package(${_lineweave_package} QUIET)
  if(NOT ${_lineweave_package}_FOUND)
    list(APPEND _lineweave_missing "${_lineweave_line}")
  endif()
endforeach()
if(PKG_CONFIG_FOUND)
  pkg_check_modules(WEBP QUIET IMPORTED_TARGET libwebp libwebpdemux)
  if(NOT WEBP_FOUND)
    list(APPEND _lineweave_missing "libwebp and libwebpdemux (WebP): libwebp-dev")
  endif()
  pkg_check_modules(STB QUIET IMPORTED_TARGET stb)
  if(NOT STB_FOUND)
    list(APPEND _lineweave_missing "stb_image (BMP, TGA, HDR): libstb-dev")
  endif()
endif()

if(_lineweave_missing)
  list(JOIN _lineweave_missing "\n  " _lineweave_lines)
  message(FATAL_ERROR
    "lineweave cannot be built: these libraries were not found (library: Debian package):\n"
    "  ${_lineweave_lines}\n"
    "Install them with the set-up script (as root: bash scripts/deps.sh) or with apt-get install "
    "and the packages named above, then run CMake again.")
endif()
