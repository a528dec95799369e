# The game manager: its cooked configuration (made by the data cooker), its
# start-up, players on scripted remotes, counters, queues, pause, and the
# gameplay events.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GameManagerConfigTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackTableCookTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraManagersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoachOrderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameRecordTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameplayEventsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameplayStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HUDManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HUDPlayerPanelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HUDWidgetsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameManagerHowToTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NewsFeedManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MashupTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PartyMasterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BattleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BattleHUDTest.cpp
)
