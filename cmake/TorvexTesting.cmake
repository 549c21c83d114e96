# torvex_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                 [TIMEOUT <s>] [ENV <VAR=value...>])
# One GoogleTest executable, registered with CTest under the label of the
# folder it tests.
set(TORVEX_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"
  "TORVEX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
  "TORVEX_SHARED_TESTDATA=${CMAKE_SOURCE_DIR}/../shared/testdata"
  "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache"
)

function(torvex_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "torvex_add_test(${name}): LABEL is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${TORVEX_TEST_ENV};${T_ENV}")
endfunction()

# torvex_add_fuzz_target(<base> LABEL <label> TARGET <fuzz target source>
#                        CORPUS <dir> LIBS <targets...>)
# Replays the corpus through the target in every build (<base>_fuzz_corpus_tests)
# and, with -DTORVEX_BUILD_FUZZ=ON and clang, builds the libFuzzer executable
# <base>_fuzzer into build/fuzz.
function(torvex_add_fuzz_target base)
  cmake_parse_arguments(F "" "LABEL;TARGET;CORPUS" "LIBS" ${ARGN})
  torvex_add_test(${base}_fuzz_corpus_tests LABEL ${F_LABEL}
    SOURCES ${CMAKE_SOURCE_DIR}/tests/image/fuzz/corpus_replay_tests.cpp ${F_TARGET}
    LIBS ${F_LIBS})
  target_compile_definitions(${base}_fuzz_corpus_tests PRIVATE TORVEX_FUZZ_CORPUS_DIR="${F_CORPUS}")
  if(TORVEX_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${base}_fuzzer ${F_TARGET})
    target_link_libraries(${base}_fuzzer PRIVATE ${F_LIBS})
    target_compile_options(${base}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${base}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${base}_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endfunction()
