# torvex_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                 [TIMEOUT <s>] [ENV <VAR=value...>] [XVFB] [SHARDS <n>])
# One GoogleTest executable, registered with CTest under the label of the
# folder it tests. XVFB runs it under a private X server (window tests).
# Each run writes its GoogleTest report into <build>/test-results/, where
# setup.sh counts the skipped tests. SHARDS n registers the program as n
# tests <name>_shard<i>, each running every n-th of its tests (GoogleTest's
# sharding), so that CTest can spread a long program over the cores.
# No session bus: without an address, the first use of the bus (Qt's menu
# bar asks for it) forks a launcher that starts a bus per X display, and a
# fork of a many-threaded sanitized program can stop before it runs that.
set(TORVEX_NO_SESSION_BUS_ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/no-session-bus")
set(TORVEX_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
  "TORVEX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
  "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache"
  "GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/"
  ${TORVEX_NO_SESSION_BUS_ENV}
)

# Test folders (tests/<folder>, sub-folders included) of the code that reads
# outside input ("plugins" holds the plug-in loader's tests), plus every fuzz
# corpus replay wherever it is (the run-time libraries' among them). Their
# programs carry the label "sanitize" and are built by the target
# torvex_sanitizer_tests; CI builds and runs them with -DTORVEX_SANITIZE=ON.
# Add a folder here when its tests land.
set(TORVEX_SANITIZER_TEST_DIRS storage image save script scenario text plugins input game2d scene3d genres)
add_custom_target(torvex_sanitizer_tests)

# Programs of code that shares data between threads. They carry the label
# "tsan" and are built by the target torvex_tsan_tests; `setup.sh tsan`
# builds and runs them with -DTORVEX_TSAN=ON. Add a program here when its
# tests land.
set(TORVEX_TSAN_TESTS scene3d_streaming_tests)
add_custom_target(torvex_tsan_tests)

# The sanitizers' options, for every test of a sanitizer build (the tests
# that run a built program through a script of their own take them with
# TORVEX_PROGRAM_TEST_ENV, below).
set(TORVEX_SANITIZER_ENV)
set(TORVEX_NO_LEAK_CHECK_ENV)
if(TORVEX_SANITIZE OR TORVEX_BUILD_FUZZ)
  # Leaks of outside libraries only; UBSan reports stop the test with a stack.
  list(APPEND TORVEX_SANITIZER_ENV
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  # Leaks are checked in the programs labelled "sanitize" (the code that
  # reads outside input, whose programs free all they load). The others run
  # under AddressSanitizer and UBSan without the leak check at exit: they
  # load and unload run-time libraries and the Vulkan driver, and what a
  # library's own start-up allocated is then reported as lost by a stack
  # that names no module.
  set(TORVEX_NO_LEAK_CHECK_ENV "ASAN_OPTIONS=detect_leaks=0")
endif()
if(TORVEX_TSAN)
  # A race stops the program with both stacks.
  list(APPEND TORVEX_SANITIZER_ENV "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()
list(APPEND TORVEX_TEST_ENV ${TORVEX_SANITIZER_ENV})
# For the tests that run the torvex program through a script of their own.
set(TORVEX_PROGRAM_TEST_ENV ${TORVEX_NO_SESSION_BUS_ENV} ${TORVEX_SANITIZER_ENV} ${TORVEX_NO_LEAK_CHECK_ENV})

# Optimisation of the test programs' own sources (empty: the build type's).
set(TORVEX_TEST_OPTIMIZE "-O0" CACHE STRING "Optimisation flag for test programs' own sources")

# torvex_compile_as_test_code(<target>)
# A test program's own sources are assertions and fixtures around the code
# under test, which keeps the build's optimisation in its libraries. At -O2
# GoogleTest's expanded macros made the test sources two thirds of a cold
# build's compile time; unoptimised they compile in under half of it. Only
# the fuzz targets read the coverage counters: test code goes without them
# (the libraries under test keep theirs, and ASan and UBSan stay on
# everywhere). tests/CMakeLists.txt applies this to the libraries made only
# for the tests as well (format writers, stand-in plug-ins, fakes).
function(torvex_compile_as_test_code target)
  get_target_property(_done ${target} TORVEX_TEST_CODE)
  if(_done)
    return()
  endif()
  set_target_properties(${target} PROPERTIES TORVEX_TEST_CODE ON)
  if(TORVEX_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${TORVEX_TEST_OPTIMIZE})
  endif()
  if(TORVEX_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# torvex_without_sanitizers(<target>)
# Builds a target that links no instrumented library without the
# sanitizers of a sanitizer build (their flags come from the top folder).
function(torvex_without_sanitizers target)
  foreach(_property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(_options ${target} ${_property})
    if(_options)
      list(FILTER _options EXCLUDE REGEX "sanitize")
      set_target_properties(${target} PROPERTIES ${_property} "${_options}")
    endif()
  endforeach()
endfunction()

# Whether `target` links torvex_api, directly or through the libraries it links.
function(_torvex_links_api target out)
  set(_seen)
  set(_todo ${target})
  set(_found OFF)
  while(_todo)
    list(POP_FRONT _todo _item)
    if(NOT TARGET ${_item} OR _item IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_item})
    if(_item STREQUAL "torvex_api")
      set(_found ON)
      break()
    endif()
    get_target_property(_type ${_item} TYPE)
    set(_links)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_item} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_item} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _links ${_interface})
    endif()
    list(APPEND _todo ${_links})
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# A test program that links the API host gets the host state its run uses
# (tests/api_host_state_environment.cpp). Called once every target exists.
function(_torvex_attach_api_host_state name)
  _torvex_links_api(${name} _links)
  if(_links)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/api_host_state_environment.cpp)
    # Compiled alone: in a unity batch it would follow test sources whose
    # toolkit headers define macros (Qt's `slots`) the engine headers use as
    # names.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/api_host_state_environment.cpp
                                TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

function(torvex_add_test name)
  cmake_parse_arguments(T "XVFB" "LABEL;TIMEOUT;SHARDS" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "torvex_add_test(${name}): LABEL is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(TORVEX_SANITIZE OR TORVEX_BUILD_FUZZ)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/keep_vulkan_driver.cpp)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _torvex_attach_api_host_state [[${name}]])")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  torvex_compile_as_test_code(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_tests ${name})
  if(T_SHARDS GREATER 1)
    set(_tests)
    math(EXPR _last_shard "${T_SHARDS} - 1")
    foreach(_shard RANGE ${_last_shard})
      list(APPEND _tests ${name}_shard${_shard})
    endforeach()
  endif()
  set(_labels ${T_LABEL})
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" _folder "${_folder}")
  # Every replay of a fuzz corpus runs in the sanitizer pass too, wherever
  # its folder is (the run-time libraries' corpora among them).
  if(_folder IN_LIST TORVEX_SANITIZER_TEST_DIRS OR name MATCHES "_fuzz_corpus_tests$")
    list(APPEND _labels sanitize)
    add_dependencies(torvex_sanitizer_tests ${name})
  endif()
  if(name IN_LIST TORVEX_TSAN_TESTS)
    list(APPEND _labels tsan)
    add_dependencies(torvex_tsan_tests ${name})
  endif()
  set(_shard 0)
  foreach(_test IN LISTS _tests)
    if(T_XVFB)
      add_test(NAME ${_test} COMMAND ${CMAKE_SOURCE_DIR}/tests/xvfb_run.sh $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${_test} COMMAND ${name})
    endif()
    set(_shard_env)
    if(T_SHARDS GREATER 1)
      # One report per shard: the shards of a program would overwrite one file.
      set(_shard_env "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${_shard}"
                     "GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${_test}.xml")
      math(EXPR _shard "${_shard} + 1")
    endif()
    set(_leak_env)
    if(NOT "sanitize" IN_LIST _labels)
      set(_leak_env ${TORVEX_NO_LEAK_CHECK_ENV})
    endif()
    set_tests_properties(${_test} PROPERTIES
      LABELS "${_labels}"
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${TORVEX_TEST_ENV};${_leak_env};${T_ENV};${_shard_env}")
  endforeach()
endfunction()

# Every libFuzzer executable. The clang build folder builds only this target;
# `ctest -L fuzz` then runs each of them for TORVEX_FUZZ_SECONDS from its corpus.
add_custom_target(torvex_fuzzers)
set(TORVEX_FUZZ_SECONDS 25 CACHE STRING "How long each fuzz target runs under ctest -L fuzz")

# torvex_add_fuzz_target(<base> LABEL <label> TARGET <fuzz target source>
#                        CORPUS <dir> LIBS <targets...> [DEFINITIONS <defs...>]
#                        [OPTIONS <libFuzzer flags...>] [VULKAN])
# Replays the corpus through the target in every build (<base>_fuzz_corpus_tests)
# and, with -DTORVEX_BUILD_FUZZ=ON and clang, builds the libFuzzer executable
# <base>_fuzzer into build/fuzz plus its bounded run <base>_fuzz (label "fuzz").
# OPTIONS go to that run after the defaults, e.g. a tighter time or memory
# limit per input (-timeout=, -rss_limit_mb=, -malloc_limit_mb=). VULKAN: the
# target draws on the software rasteriser, whose driver then stays mapped to
# the end (tests/keep_vulkan_driver.cpp), so that its own leaks at exit are
# named and suppressed as in the test programs.
function(torvex_add_fuzz_target base)
  cmake_parse_arguments(F "VULKAN" "LABEL;TARGET;CORPUS" "LIBS;DEFINITIONS;OPTIONS" ${ARGN})
  # The replay test is compiled once for every corpus program; each program
  # names its corpus in a generated source of its own.
  if(NOT TARGET torvex_fuzz_corpus_replay)
    add_library(torvex_fuzz_corpus_replay OBJECT ${CMAKE_SOURCE_DIR}/tests/image/fuzz/corpus_replay_tests.cpp)
    target_include_directories(torvex_fuzz_corpus_replay PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(torvex_fuzz_corpus_replay PRIVATE GTest::gtest torvex_platform)
    torvex_compile_as_test_code(torvex_fuzz_corpus_replay)
  endif()
  set(_corpus_source ${CMAKE_CURRENT_BINARY_DIR}/${base}_fuzz_corpus_dir.cpp)
  file(CONFIGURE OUTPUT ${_corpus_source} CONTENT [[
// The corpus that @base@_fuzz_corpus_tests replays (written by CMake).
namespace torvex::testing {
const char* FuzzCorpusDir() { return R"torvex_corpus(@F_CORPUS@)torvex_corpus"; }
}  // namespace torvex::testing
]] @ONLY)
  torvex_add_test(${base}_fuzz_corpus_tests LABEL ${F_LABEL}
    SOURCES ${_corpus_source} ${F_TARGET}
    LIBS torvex_fuzz_corpus_replay ${F_LIBS})
  if(F_DEFINITIONS)
    target_compile_definitions(${base}_fuzz_corpus_tests PRIVATE ${F_DEFINITIONS})
  endif()
  # For the check that the fuzz table of docs/testing.md names every target.
  set_property(GLOBAL APPEND PROPERTY TORVEX_FUZZ_TARGETS "${base}_fuzzer=${F_CORPUS}")
  if(NOT (TORVEX_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  set(_fuzzer ${base}_fuzzer)
  add_executable(${_fuzzer} ${F_TARGET} ${CMAKE_SOURCE_DIR}/tests/fuzz_sanitizer_defaults.cpp)
  if(F_VULKAN)
    target_sources(${_fuzzer} PRIVATE ${CMAKE_SOURCE_DIR}/tests/keep_vulkan_driver.cpp)
    target_link_libraries(${_fuzzer} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  target_compile_definitions(${_fuzzer} PRIVATE ${F_DEFINITIONS}
    TORVEX_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/lsan.supp")
  target_include_directories(${_fuzzer} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${_fuzzer} PRIVATE ${F_LIBS})
  target_compile_options(${_fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${_fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${_fuzzer} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(torvex_fuzzers ${_fuzzer})
  add_test(NAME ${base}_fuzz COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz_run.sh $<TARGET_FILE:${_fuzzer}>
    ${TORVEX_FUZZ_SECONDS} ${F_CORPUS} ${CMAKE_BINARY_DIR}/fuzz/artifacts ${F_OPTIONS})
  math(EXPR _timeout "${TORVEX_FUZZ_SECONDS} * 3 + 60")
  set_tests_properties(${base}_fuzz PROPERTIES LABELS fuzz TIMEOUT ${_timeout})
endfunction()
