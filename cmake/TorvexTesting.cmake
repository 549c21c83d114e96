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
