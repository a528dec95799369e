list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KaraokeScoringManagerTest.cpp
)
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KaraokeSingingTest.cpp
)
