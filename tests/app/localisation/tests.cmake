list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LocalisationTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextVariablesTest.cpp
)
