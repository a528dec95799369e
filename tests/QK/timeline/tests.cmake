# The song timeline: its cooked data, read from files the timeline cooker
# writes, its post-load steps and its clips' run-time resources.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TimelineTemplateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimelineDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimelineClipsTest.cpp
)
