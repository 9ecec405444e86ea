# Build time: precompiled headers and a faster linker (see docs/build.md).
#
# Nearly every source includes the JSON library (through reflect.h) and a handful of standard headers, and every
# test includes GoogleTest: parsing those takes most of an unoptimised compile and a quarter of an optimised
# one. They are parsed once per build instead. In optimised builds only the tests get theirs: there GCC 12 with a
# precompiled <string> reports -Warray-bounds false positives on string concatenations in the engine and game
# sources that the same code compiled without it does not.
option(BARRICADE_PCH "Precompile the standard, JSON and GoogleTest headers" ON)
if(BARRICADE_PCH AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(barricade_pch_sources ON)
else()
  set(barricade_pch_sources OFF)
endif()
# lld links the test binaries several times faster than the default linker; gold is the fallback.
set(BARRICADE_LINKER "auto" CACHE STRING "Linker for -fuse-ld: auto (lld, then gold), lld, gold or default")

include(CheckLinkerFlag)
set(barricade_linker_choice "")
if(BARRICADE_LINKER STREQUAL "auto")
  check_linker_flag(CXX -fuse-ld=lld BARRICADE_HAVE_LLD)
  if(BARRICADE_HAVE_LLD)
    set(barricade_linker_choice lld)
  else()
    check_linker_flag(CXX -fuse-ld=gold BARRICADE_HAVE_GOLD)
    if(BARRICADE_HAVE_GOLD)
      set(barricade_linker_choice gold)
    endif()
  endif()
elseif(NOT BARRICADE_LINKER STREQUAL "default")
  set(barricade_linker_choice ${BARRICADE_LINKER})
endif()
if(barricade_linker_choice)
  add_link_options(-fuse-ld=${barricade_linker_choice})
endif()

# Headers only: no project header goes in, so editing one never rebuilds everything.
set(BARRICADE_PCH_HEADERS
  <nlohmann/json.hpp>
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <deque> <filesystem> <fstream> <functional> <map>
  <memory> <mutex> <optional> <sstream> <string> <string_view> <thread> <typeindex> <unordered_map> <utility>
  <vector>)

# The engine's precompiled header, shared by every target compiled with the same flags.
function(barricade_pch_engine target)
  if(barricade_pch_sources)
    target_precompile_headers(${target} PRIVATE ${BARRICADE_PCH_HEADERS})
  endif()
endfunction()

# The tests' own precompiled header: the engine's and GoogleTest.
function(barricade_pch_tests target)
  if(BARRICADE_PCH)
    target_precompile_headers(${target} PRIVATE ${BARRICADE_PCH_HEADERS} <gtest/gtest.h>)
  endif()
endfunction()

# Unity batches: a target's sources compiled a few to one translation unit, so that the headers they share are
# parsed, and their inline and template functions compiled, once per batch instead of once per source.
option(BARRICADE_UNITY "Compile the engine, game and test sources in unity batches" ON)
set(BARRICADE_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
function(barricade_unity target)
  if(BARRICADE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${BARRICADE_UNITY_BATCH})
    # In a batch every source but the first counts as a header, so a class that uses a type of its own
    # source's anonymous namespace would warn; each source still has it to itself.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Sources kept out of the batches: helpers of their anonymous namespace have the names of another source's.
function(barricade_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Reuse another target's precompiled header.
function(barricade_pch_reuse target from)
  if(barricade_pch_sources)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

