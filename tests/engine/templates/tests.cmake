# Templates, the alias table and move classifiers, on loose files of a data
# root written by the data cooking tool.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TemplateTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemplateDatabaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AliasTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoveGestureResourceTest.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/AliasTableTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
