# Gameplay events, links, virtual links, delayed events, curves and helpers.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GameplayEventsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurvesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventDelayHandlerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TweenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BezierNodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BezierTreeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualLinkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoveChildrenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CookedActorTemplateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneConfigManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameModeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpawnPoolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FeedbackFXManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FXControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActorsManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextBoxComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuSceneComponentsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIControllerComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogActorComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIItemMenuTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DragScrollingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderBoxComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegionsManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameServicesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StimsManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameplayTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/actors/ActorTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/templates/TemplateTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/file/FileTestSupport.cpp
)
list(APPEND QK_TEST_SOURCES ${PROJECT_SOURCE_DIR}/tests/engine/file/PackedBundles.cpp)
# The controller labels sit on the demo character's bones, cooked from the
# default data's sources.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/UIControllerComponentTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
# The balloon's snap bones are the demo character's.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/DialogActorComponentTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
