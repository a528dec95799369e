list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SavegameAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HighScoreManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerJourneyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UGCSaveManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaitSaveLoadedTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleEarlierEditionsTest.cpp
)
