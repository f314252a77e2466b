# Configures the project in a scratch folder as if libpng-dev and libwebp-dev were not installed
# and checks that CMake stops with one message naming both packages and the set-up script.
# libpng is hidden by disabling its find module; libwebp by a pkg-config search path that holds
# only the stb module. Run by ctest as `cmake -DSOURCE_DIR=.. -DWORK_DIR=.. -P this-file`.

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/pkgconfig)
execute_process(COMMAND pkg-config --variable=pcfiledir stb OUTPUT_VARIABLE stb_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found_stb)
if(NOT found_stb EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find stb: the check needs a working set-up")
endif()
file(COPY ${stb_dir}/stb.pc DESTINATION ${WORK_DIR}/pkgconfig)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${WORK_DIR}/pkgconfig PKG_CONFIG_PATH=
          ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G Ninja
          -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
          -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DLINEWEAVE_TESTS=OFF -DLINEWEAVE_PYTHON=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)

if(result EQUAL 0)
  message(FATAL_ERROR "configuration succeeded without libpng and libwebp")
endif()
string(REGEX MATCHALL "CMake Error" errors "${err}")
list(LENGTH errors error_count)
if(NOT error_count EQUAL 1)
  message(FATAL_ERROR "expected exactly one error message, got ${error_count}:\n${err}")
endif()
foreach(expected "libpng-dev" "libwebp-dev" "scripts/deps.sh")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the message does not name ${expected}:\n${err}")
  endif()
endforeach()
foreach(present "libjpeg-dev" "libgif-dev" "libtiff-dev" "libstb-dev")
  string(FIND "${err}" "${present}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the message names ${present}, which is installed:\n${err}")
  endif()
endforeach()
message(STATUS "one message names both missing packages:\n${err}")
