# 3D clips, skeletons and meshes made by the animation cooker: sampling and
# events, global matrices, skinning into double vertex buffers, damaged files,
# and the three resources on the loader thread.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Animation3DTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Skeleton3DTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mesh3DTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Anim3DResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Animation3DPlayerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mesh3DComponentTest.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/Animation3DTest.cpp ${CMAKE_CURRENT_LIST_DIR}/Skeleton3DTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mesh3DTest.cpp ${CMAKE_CURRENT_LIST_DIR}/Anim3DResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Animation3DPlayerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/Mesh3DComponentTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
