list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorldViewProjBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameDrawingBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PatchBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextureBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/VexoBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MeshDisplayListBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PresentBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WholeFrameBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontTextBench.cpp)
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontTextAreaBench.cpp)
# A million particle draws against std::minstd_rand0; a 500-particle circle
# emission against a plain loop writing 500 records from as many draws.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParticleEmissionBench.cpp)
# The particle update of 50 generators of 200 against an Euler loop and the
# frame; the quad fill of 500 against memcpy; the z-sort of 500 against
# std::sort of the keys.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParticleUpdateBench.cpp)
