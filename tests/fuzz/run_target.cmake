# Runs one fuzz target for a bounded time on a copy of its seeds, so the source tree is never
# written: cmake -DFUZZER=<program> -DNAME=<name> -DWORK=<folder> -DSEEDS=<a|b> -DDICT=<file>
#   -DSECONDS=<n> -P run_target.cmake
# The environment may override: MAZE_FUZZ_SECONDS (run time), MAZE_FUZZ_KEEP=1 (keep the
# corpus grown by earlier runs instead of starting from the seeds again).
# In WORK: corpus/ (the working corpus), artifacts/ (crashing inputs), fuzz.log, summary.
if(DEFINED ENV{MAZE_FUZZ_SECONDS})
  set(SECONDS $ENV{MAZE_FUZZ_SECONDS})
endif()
if(NOT "$ENV{MAZE_FUZZ_KEEP}" STREQUAL "1")
  file(REMOVE_RECURSE ${WORK}/corpus)
endif()
file(REMOVE_RECURSE ${WORK}/artifacts)
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
string(REPLACE "|" ";" SEEDS "${SEEDS}")
foreach(dir ${SEEDS})
  file(GLOB _files LIST_DIRECTORIES false ${dir}/*)
  if(_files)
    file(COPY ${_files} DESTINATION ${WORK}/corpus)
  endif()
endforeach()

set(_args -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -close_fd_mask=3 -artifact_prefix=${WORK}/artifacts/)
if(DICT)
  list(APPEND _args -dict=${DICT})
endif()
math(EXPR _bound "${SECONDS} + 120")
execute_process(COMMAND ${FUZZER} ${_args} ${WORK}/corpus
                RESULT_VARIABLE _result ERROR_FILE ${WORK}/fuzz.log OUTPUT_QUIET
                TIMEOUT ${_bound})

file(READ ${WORK}/fuzz.log _log)
string(LENGTH "${_log}" _length)
if(_length GREATER 20000)
  math(EXPR _from "${_length} - 20000")
  string(SUBSTRING "${_log}" ${_from} -1 _log)
endif()
string(REGEX MATCH "stat::number_of_executed_units: *([0-9]+)" _ "${_log}")
set(_runs "${CMAKE_MATCH_1}")
file(GLOB _corpus ${WORK}/corpus/*)
list(LENGTH _corpus _units)
set(_summary "${NAME}: ${_runs} executions in ${SECONDS} s, corpus ${_units} inputs")
if(NOT _result EQUAL 0)
  file(GLOB _crashes ${WORK}/artifacts/*)
  file(WRITE ${WORK}/summary "${_summary}, FAILED (${_result}): ${_crashes}\n")
  message(FATAL_ERROR "${_summary}\nthe fuzzer failed (${_result}); inputs: ${_crashes}\n"
                      "${_log}")
endif()
file(WRITE ${WORK}/summary "${_summary}, no crash\n")
message(STATUS "${_summary}, no crash")
