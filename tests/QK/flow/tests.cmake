# The flow framework: state chains, game screens, scenes batches, modules and
# flow nodes. The batches load real scenes and resources, with the engine's
# file and resource test helpers.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_GSStateChainTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameScreenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameModuleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GM_FlowNodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameModulesManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_CommonStatesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GS_PageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GS_PopupsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GS_KeyboardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_HelpBarTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameManagerCamerasTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_BootSequenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_TitleScreenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_UIInputManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_UICursorHelperTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIWidgetCollisionBoxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ScenesBatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GS_PreLobbyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_DormantScreensTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/file/FileTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/resources/ResourceTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/file/PackedBundles.cpp
)
