# Software skinning of a 5,000-vertex, 30-bone mesh against one matrix ×
# point per vertex; loading that mesh (with its skinning setup) against a
# memcpy of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Mesh3DBench.cpp)
# A frame of the 3D animation player for 50 demo 3D characters, each over a
# three-leaf tree, against a plain cursor-and-record loop.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Animation3DTreeBench.cpp)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/Animation3DTreeBench.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
# A frame of 16 demo 3D figures (update and software skinning) against a
# plain vertex by bone-matrix loop over the same vertices.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Mesh3DFrameBench.cpp)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/Mesh3DFrameBench.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
