# Checks the example package and fails unless README.md shows the very report
# line the checker prints for it, digest included: the example is packed the
# same on every machine, so a changed example must change the README too.
# Usage: cmake -Dchecker=EXE -Dpackage=ZIP -Dreadme=README.md -P readme_example.cmake
execute_process(COMMAND ${checker} ${package} OUTPUT_VARIABLE report RESULT_VARIABLE status)
file(READ ${readme} text)
string(FIND "${text}" "\n    ${report}" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "README.md does not show the example's report (status ${status}):\n${report}")
endif()
