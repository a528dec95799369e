# The flow framework: state chains, game screens, scenes batches, modules and
# flow nodes.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_GSStateChainTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameScreenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameModuleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_GM_FlowNodeTest.cpp
)
