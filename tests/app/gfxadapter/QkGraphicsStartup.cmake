# Runs the qk program on heaps too small for the graphics back end's buffers:
# start-up must end with the back end's own message and status 1, not a crash
# and not a run without a picture.
include(${CMAKE_CURRENT_LIST_DIR}/../../TimeoutScale.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source/enginedata ${WORK}/data ${WORK}/save)
file(WRITE ${WORK}/source/enginedata/readme.txt "packed for the graphics start-up test\n")
execute_process(COMMAND ${BUNDLEPACK} pack ${WORK}/source ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bundlepack pack failed: ${rc}")
endif()
execute_process(COMMAND ${BUNDLEPACK} fat ${WORK}/data/secure_fat.gf ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bundlepack fat failed: ${rc}")
endif()

# 1 MiB in each arena: enough for what starts before the graphics, too little
# for two 583,680-byte frame buffers.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QK_MEM1_SIZE=0x100000 QK_MEM2_SIZE=0x100000
                        ${QK} --headless --frames 5 --data ${WORK}/data --save-dir ${WORK}/save
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_RUN_TIMEOUT})
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "qk exited with '${rc}' instead of 1\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT err MATCHES "GFXAdapter_WII: no memory for the frame buffers" OR NOT err MATCHES "the graphics could not be opened")
  message(FATAL_ERROR "qk did not say that the graphics could not start\nstderr:\n${err}")
endif()
