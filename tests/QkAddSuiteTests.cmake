# Run after a test program is built (cmake -P): lists its cases and writes a
# ctest file with one test per suite, the program run once for all of the
# suite's cases.
#   EXE      the test program
#   OUT      the ctest file written
#   PREFIX   put before each suite's name
#   TIMEOUT  each suite's time limit in seconds
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(content "")
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends its name with a dot (typed
  # suites add a comment after it); its cases follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(test "${PREFIX}${CMAKE_MATCH_1}")
    string(APPEND content "add_test([==[${test}]==] [==[${EXE}]==] [==[--gtest_filter=${CMAKE_MATCH_1}.*]==])\n")
    string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test")
endif()
file(WRITE "${OUT}" "${content}")
