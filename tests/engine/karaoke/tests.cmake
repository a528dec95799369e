# Karaoke: records, signal analysis (checked against tones made by sox) and
# the singing evaluator.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KaraokeTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KaraokeRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SignalAnalysisTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmoothSignalSynthesizerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KaraokeEvaluatorTest.cpp
)
