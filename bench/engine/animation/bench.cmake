# Loading a tool-made track, plain and compressed, against a copy of its
# bytes; the key cache decoding many compressed tracks against liblzo2 alone;
# loading a 60-bone skeleton and a 40-template patch bank against a copy of
# their bytes; sampling 8 characters x 40 bones x 3 tracks through the key
# cache against a straight loop of lerps over the same keys; the demo
# character's pose for a frame against a plain cos/sin composition.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimTrackBench.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimModelBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimSamplingBench.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimSetFrameBench.cpp)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/AnimSetFrameBench.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
# The patch depth sort against std::sort of the same keys; writing the
# vertices of 20,000 baked-mesh quads against a memcpy of their bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimPatchesBench.cpp)
# Batching and drawing 20 characters' patches against a memcpy of the bytes
# they produce.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimDrawBench.cpp)
# Twenty demo characters' patches placed, depth-ordered and sorted for a
# frame, against a memcpy of the bytes they produce.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimProcessPatchsBench.cpp)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/AnimProcessPatchsBench.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
# A frame of 4 coaches and 40 predicted-invisible crowd characters against
# AnimInfo::SetFrame alone on the same poses.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimCoachesBench.cpp)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/AnimCoachesBench.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
