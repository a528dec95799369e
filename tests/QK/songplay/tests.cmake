# Song play: the gameplay score on a conductor whose music track the test
# drives, the scene configurations and the song descriptor read and written
# by the engine's serializer, and the catalogue's paths.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameplayScoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_SongListModesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_SongCatalogueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_DLCDescriptorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_SongDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_SongScreensTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GS_HUDTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GS_PauseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ShuffleLoopTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_HarlequinBrickTest.cpp
)
