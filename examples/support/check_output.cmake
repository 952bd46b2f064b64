# Runs an example program and compares numbers that it prints with bounds. Shared by the smoke
# tests of all examples.
#
#   cmake -DPROGRAM=<executable> [-DARGS=<arg>|<arg>...] "-DCHECKS=<check>|<check>..." -P check_output.cmake
#
# A check is "<line start> <op> <bound>", op one of < <= > >=: the first output line that begins
# with <line start> must continue with a number that satisfies the comparison. For example
# "best cost: < 37" holds for the line "best cost: 6.97". A line that is missing, a number that is
# missing (inf and nan are not numbers here) or a failed comparison fails the test, as does a
# program that exits with a status other than 0. Every check is evaluated and reported.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED PROGRAM OR NOT DEFINED CHECKS)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=<executable> [-DARGS=a|b] "
    "\"-DCHECKS=<line start> <op> <bound>|...\" -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(number "[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?")

string(REPLACE "|" ";" arguments "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${arguments}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
get_filename_component(name "${PROGRAM}" NAME)
message("---- output of ${name} ${ARGS}\n${output}${errors}----")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${name} ended with status ${status}")
endif()

set(failures "")
string(REPLACE "|" ";" checks "${CHECKS}")
foreach(check IN LISTS checks)
  if(NOT check MATCHES "^(.*[^ ]) +(<|<=|>|>=) +(${number})$")
    message(FATAL_ERROR "malformed check \"${check}\": expected \"<line start> <op> <bound>\"")
  endif()
  set(start "${CMAKE_MATCH_1}")
  set(op "${CMAKE_MATCH_2}")
  set(bound "${CMAKE_MATCH_3}")

  # Searching "\n<start>" in "\n<output>" finds <start> only at the beginning of a line; the
  # position found is then where <start> begins in <output>.
  string(FIND "\n${output}" "\n${start}" at)
  if(at EQUAL -1)
    string(APPEND failures "\n  no line begins with \"${start}\"")
    continue()
  endif()
  string(LENGTH "${start}" start_length)
  math(EXPR after "${at} + ${start_length}")
  string(SUBSTRING "${output}" ${after} -1 rest)
  if(NOT rest MATCHES "^[ \t]*(${number})")
    string(APPEND failures "\n  \"${start}\" is not followed by a number")
    continue()
  endif()
  set(value "${CMAKE_MATCH_1}")

  set(holds FALSE)
  if((op STREQUAL "<" AND value LESS bound) OR (op STREQUAL "<=" AND value LESS_EQUAL bound) OR
     (op STREQUAL ">" AND value GREATER bound) OR (op STREQUAL ">=" AND value GREATER_EQUAL bound))
    set(holds TRUE)
  endif()

  if(holds)
    message("ok: \"${start}\" ${value} ${op} ${bound}")
  else()
    string(APPEND failures "\n  \"${start}\" is ${value}, expected ${op} ${bound}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${name}:${failures}")
endif()
