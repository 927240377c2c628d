# Compiles a file that includes HEADER with the include folders INCLUDES ("|"-separated), as a
# layer's own sources are compiled, and checks the outcome: EXPECT "found" needs it to compile,
# "missing" needs it to fail because HEADER is not found (and for no other reason).
#   cmake -DCOMPILER=c++ -DINCLUDES=a|b -DHEADER=text/x.h -DEXPECT=missing -DPROBE=dir/probe.cpp -P check_include.cmake
string(REPLACE "|" ";" folders "${INCLUDES}")
set(include_options)
foreach(folder IN LISTS folders)
  list(APPEND include_options "-I${folder}")
endforeach()
file(WRITE ${PROBE} "#include \"${HEADER}\"\n")
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -fPIC ${include_options} ${PROBE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(EXPECT STREQUAL "found")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${HEADER} should compile with ${INCLUDES}:\n${output}")
  endif()
elseif(EXPECT STREQUAL "missing")
  string(FIND "${output}" "${HEADER}: No such file" missing)
  if(result EQUAL 0 OR missing EQUAL -1)
    message(FATAL_ERROR "${HEADER} should not be found with ${INCLUDES}:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be found or missing")
endif()
