# The per-frame move of an actor's bound children.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/BindHandlerBench.cpp)
# A frame of post-process components against copying their records.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PostProcessFrameBench.cpp)
# A frame of 200 wobbling atlas meshes against a sinf loop and a memcpy of
# their points.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WobbleMeshFrameBench.cpp)
# A crowd of 10,000 baked-mesh instances advanced and partitioned, against a
# plain loop stepping their frames.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrowdFrameBench.cpp)
# A frame of an FX bank with 250 live effects against stepping their
# generators straight, and its handle resolution against an unordered_map.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FxBankFrameBench.cpp)
