# The sound system's cooked records.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BusMixTest.cpp
)
