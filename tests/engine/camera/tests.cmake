# Camera manager, shakes, modifier zones and camera components.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CameraShakeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraControllerManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraPlacementTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraModifierTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraComponentsTest.cpp
)
