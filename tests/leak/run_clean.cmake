# Runs maze-sim with every sanitizer report of every process written to its own file under
# WORK, and fails when the run fails or any report was written:
#   cmake -DMAZE_SIM=<program> -DWORK=<folder> -DARGS=<a;b;...> -P run_clean.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The options reach the program maze-sim starts through the environment it inherits.
set(ENV{ASAN_OPTIONS} "detect_leaks=1:log_path=${WORK}/asan")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:log_path=${WORK}/ubsan")
set(ENV{LSAN_OPTIONS} "log_path=${WORK}/lsan")
execute_process(COMMAND ${MAZE_SIM} ${ARGS} --summary ${WORK}/summary.json
                WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE result OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt
                TIMEOUT 540)
file(GLOB reports ${WORK}/asan.* ${WORK}/ubsan.* ${WORK}/lsan.*)
set(text "")
foreach(report ${reports})
  file(READ ${report} body)
  string(APPEND text "---- ${report}\n${body}\n")
endforeach()
if(reports)
  message(FATAL_ERROR "sanitizer reports from the run:\n${text}")
endif()
if(NOT result EQUAL 0)
  file(READ ${WORK}/stderr.txt err)
  message(FATAL_ERROR "maze-sim ${ARGS} ended with ${result}:\n${err}")
endif()
message(STATUS "maze-sim ${ARGS}: no sanitizer report")
