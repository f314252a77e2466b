# One place that decides how every target of the project is compiled.

option(LINEWEAVE_WERROR "Treat compiler warnings as errors" OFF)
option(LINEWEAVE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Outputs depend on exact IEEE double arithmetic in source order: no contraction into fused
# multiply-add, no fast-math.
set(LINEWEAVE_FP_FLAGS -ffp-contract=off -fno-fast-math)

if(LINEWEAVE_SANITIZE)
  set(LINEWEAVE_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                               -fno-omit-frame-pointer)
  add_compile_options(${LINEWEAVE_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # The core's stated invariants are checked too (kCheckInvariants in huemesh/fatal.hpp): CI runs
  # this build, and a broken invariant fails a test here instead of passing silently.
  add_compile_definitions(HUEMESH_CHECK_INVARIANTS)
endif()

function(lineweave_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow ${LINEWEAVE_FP_FLAGS})
  if(LINEWEAVE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
