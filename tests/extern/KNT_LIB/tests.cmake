list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KntTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassifierFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScoreManagerSignalsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScoreManagerResultsTest.cpp
)
# The tool's own tests run the program.
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/KntClassifierToolTest.cpp)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/KntClassifierToolTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_KNTCLASSIFIER_PATH=\"$<TARGET_FILE:kntclassifier>\"" "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
