list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FrameworkTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationFrameworkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameworkOptionsTest.cpp)

# The real program on a data root made by the pack tool, and without one.
add_test(NAME QkProgram.RunsFramesOnPackedDataAndExitsZero
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program -DCASE=run
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
add_test(NAME QkProgram.MissingDataSaysWhatItExpected
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program_missing -DCASE=missing
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
# The same run with remotes replayed from a scripted recording, and a damaged
# recording refused with the offset of the fault.
add_test(NAME QkProgram.ReplaysARemoteRecording
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DREMOTE_SCRIPT=$<TARGET_FILE:qk_remote_script>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program_replay -DCASE=replay
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
add_test(NAME QkProgram.BadRootAndUnknownOptionsAreNamed
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program_badroot -DCASE=badroot
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
set_tests_properties(QkProgram.RunsFramesOnPackedDataAndExitsZero QkProgram.MissingDataSaysWhatItExpected
                     QkProgram.ReplaysARemoteRecording QkProgram.BadRootAndUnknownOptionsAreNamed
                     PROPERTIES TIMEOUT 120)
