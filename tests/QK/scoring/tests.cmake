# Move statistics and readings of the rated moves.
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AchievementScoringTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HoroscopeTest.cpp)
