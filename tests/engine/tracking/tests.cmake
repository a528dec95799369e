list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VarTypeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackingStatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameStatsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewardTriggerTest.cpp
)
