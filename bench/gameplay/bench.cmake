list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/BezierWalkBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/BezierTreeBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/GameInterfaceBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/SpawnPoolBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/FeedbackFXBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/UIHierarchyBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/UITextBoxAutoFitBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/UIMenuManagerBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/ScrollListBench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/RenderBoxBench.cpp)
