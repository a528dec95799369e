# Blend trees: inputs and criteria, the generic tree template and run-time
# tree, and the music tree's nodes.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimTreeDemoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimTreeNodeOrderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimTreeNodePlayAnimTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimTreeResultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlendTreeCookTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlendTreeNodeKindsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlendTreeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputCriteriasTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicTreeNodesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicTreeTemplateTest.cpp
)
# The demo character's files are cooked from the default data's sources.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/AnimTreeDemoTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
