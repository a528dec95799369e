# 2D animation: easing curves against a Python model, tracks and their
# markers in the cooked form with fixtures made by the animation cooker, bad
# input, and the animation manager's paths and key cache.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EasingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimTrackTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimTrackBadInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimMarkerEventTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimManagerTest.cpp
)
# Skeletons with polylines, patch banks and baked meshes made by the animation
# cooker, their damaged forms, and the four resources on the loader thread
# reading the demo character from a bundle the packing tool makes.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimSkeletonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimPatchBankTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimMeshVertexTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimModelBadInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimCookModelsTest.cpp
)
# Sampling tracks through the key cache, playback cursors, sub-animation sets
# over the demo character's files, and the pose of a frame.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimTrackSamplingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubAnimFrameInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SubAnimSetTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimInfoTest.cpp
)
# Patch depth order and the drawing of the sorted patches through a device
# that keeps its buffers in host memory.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimPatchesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimDrawTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimMeshVertexBatchTest.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/EasingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimTrackTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimSkeletonTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimPatchBankTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimMeshVertexTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimModelBadInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimResourceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimCookModelsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimTrackSamplingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SubAnimSetTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimInfoTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimPatchesTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
# animview on the default data: the demo character at a few times and a
# baked-mesh batch, equal to the golden pictures and the same on two runs.
add_test(NAME AnimView.DrawsTheDemoCharacterAndBatches
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/AnimView.sh $<TARGET_FILE:animview> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_BINARY_DIR}/animview)
set_tests_properties(AnimView.DrawsTheDemoCharacterAndBatches PROPERTIES TIMEOUT 240)
