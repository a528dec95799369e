list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResourceManagerBench.cpp)
# The load benchmark packs its bundle with the packing tool at start.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/ResourceManagerBench.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_BUNDLEPACK_PATH=\"$<TARGET_FILE:bundlepack>\"")
