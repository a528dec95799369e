list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/OsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ClockTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerTest.cpp)

# One clock: no host clock read in src/ or platform/ outside the console
# clock's real-time back end; the check itself must catch every kind of read.
add_test(NAME OneClock.NoHostClockReadsOutsideTheBackEnd
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/lint/ClockReads.sh ${PROJECT_SOURCE_DIR})
add_test(NAME OneClock.CheckCatchesEveryKindOfRead
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/lint/ClockReads.sh --self-test)
