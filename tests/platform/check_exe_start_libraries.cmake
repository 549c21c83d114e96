# Fails when the executable EXE loads at its start a library that the platform
# layer loads only at its first use (libcurl, espeak-ng, MeCab).
# cmake -DEXE=<path> -P check_exe_start_libraries.cmake
execute_process(COMMAND readelf -d --wide ${EXE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT dynamic MATCHES "\\(NEEDED\\)")
  message(FATAL_ERROR "readelf failed on ${EXE}")
endif()
foreach(name libcurl libespeak-ng libmecab)
  if(dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[${name}\\.so")
    message(FATAL_ERROR "${EXE} loads ${name} at its start\n${dynamic}")
  endif()
endforeach()
