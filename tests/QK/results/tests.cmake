# The results screens: the progression widget, the mojo counter, the reward
# popup, the players' recap panels and the results page on bare actors, with the game manager's players, the
# statistics and the wallet set by the test.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_ProgressionWidgetTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_RecapPanelsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_RecapPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_MojoCounterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_NewsFeedTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ExtrasPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_VortaPopupTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_RecapBattlePageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_LeaderboardPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_PreLobbyPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_LobbyWidgetsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_LobbyPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_LobbyHandshakeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_SweatPagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ArchivesPagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ShopPurchaseTest.cpp
)
