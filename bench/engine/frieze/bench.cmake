# Loading cooked friezes against copying and byte-swapping their bytes, a
# frame of static friezes against queuing their meshes directly, and the
# geometry stage of a build against a plain extrusion of the same points,
# the fill of a loop against its triangulation alone and its collision
# lines against copying its points; a generic build against an offset
# strip, and a frame of overlay offsets against a bare trigonometry loop;
# pipe and water builds against the generic build of the same points; loading
# a tool-made frieze configuration against a memcpy of its bytes; a frame of
# water against a plain spring chain, a drawing record against a memcpy.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FriezeBench.cpp
     ${CMAKE_CURRENT_LIST_DIR}/FriezeGeometryBench.cpp ${CMAKE_CURRENT_LIST_DIR}/FriezeMethodsBench.cpp
     ${CMAKE_CURRENT_LIST_DIR}/FriezePipeBench.cpp ${CMAKE_CURRENT_LIST_DIR}/FriezeConfigBench.cpp
     ${CMAKE_CURRENT_LIST_DIR}/FluidSimulationBench.cpp)
