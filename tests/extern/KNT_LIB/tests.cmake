list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KntTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassifierFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScoreManagerSignalsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScoreManagerResultsTest.cpp
)
