# The online dance floor's client: its call queue, session manager and
# playlist data, against the local online server's dance-floor service.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GvxQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GvxClientTest.cpp
)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxPlaylistDataTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxPlaylistTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxEventsTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxScreenBaseTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxModuleSaveTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxFlowTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxDeconnectionTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxSongTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxInterludeTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxWaitingRecapTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxThemeVoteTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxWorldMapTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxRecapWorldTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxNavigationTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxCheckboxTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxVoteCoverTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxBackgroundTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxPlayerPictoTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxInformationsTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxLoadingCardTest.cpp)
