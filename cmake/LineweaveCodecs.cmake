# Finds the codec libraries of the image intake. When any is missing, configuration stops with one
# message that names every missing library with its Debian package, instead of stopping at the
# first one. Included by lineweave/src/decode/CMakeLists.txt, so the imported targets (PNG::PNG,
# JPEG::JPEG, GIF::GIF, TIFF::TIFF, PkgConfig::WEBP) and STB_INCLUDE_DIRS belong to that folder.

set(_lineweave_missing "")

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  list(APPEND _lineweave_missing "pkg-config (the tool that finds libwebp and stb): pkg-config")
endif()
find_package(PNG QUIET)
if(NOT PNG_FOUND)
  list(APPEND _lineweave_missing "libpng (PNG): libpng-dev")
endif()
find_package(JPEG QUIET)
if(NOT JPEG_FOUND)
  list(APPEND _lineweave_missing "libjpeg (JPEG): libjpeg-dev")
endif()
find_package(GIF QUIET)
if(NOT GIF_FOUND)
  list(APPEND _lineweave_missing "giflib (GIF): libgif-dev")
endif()
find_package(TIFF QUIET)
if(NOT TIFF_FOUND)
  list(APPEND _lineweave_missing "libtiff (TIFF): libtiff-dev")
endif()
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
