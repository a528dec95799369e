# Scenes, their cooked form, worlds, sub-scene actors and scene paths; world
# loading on the loader thread and the world manager.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SceneTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CookedSceneTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezeGeometryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezeCollisionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezeMethodsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezeSwayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezePipeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezeFluidTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubSceneActorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneObjectPathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/N3dTreeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldUpdateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldLoadingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriezeConfigTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FluidSimulationTest.cpp
)
