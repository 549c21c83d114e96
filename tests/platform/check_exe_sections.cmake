# Fails unless the executable EXE has both resource sections, 4096 bytes each.
# cmake -DEXE=<path> -P check_exe_sections.cmake
execute_process(COMMAND readelf -S --wide ${EXE} OUTPUT_VARIABLE sections RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${EXE}")
endif()
foreach(name torvex_workkey torvex_allowmods)
  # [Nr] Name Type Address Off Size ...
  if(NOT sections MATCHES "\\.${name} +PROGBITS +[0-9a-f]+ +[0-9a-f]+ +0*1000 ")
    message(FATAL_ERROR "${EXE}: section .${name} of 4096 bytes is missing\n${sections}")
  endif()
endforeach()
