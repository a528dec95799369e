# Widget groups, menu widgets, buttons, checkboxes, radio groups and pages: state machines on bare actors under
# a page, and element spawning on a real world manager over templates the
# data cooker wrote; the pictogram lane and its pictograms on the music's time.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_UIWidgetGroupMenuTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_UIWidgetGroupTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_UIPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_UICheckboxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_PictoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_LyricsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_MenuSceneComponentsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_CarouselTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ShopCarouselTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_CoverAlbumStarsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_DancercardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_CreditsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ProfilePagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_CoverGameModeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_SongSelectionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_AutodancePagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_KinectLobbyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GvxPopupTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_RacelinePlayerTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/actors/ActorTestSupport.cpp
)
