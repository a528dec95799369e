# Runs the qk program as a user would. CASE=run packs a small data root with
# bundlepack and expects 120 headless frames to end through the power button
# with status 0; CASE=missing expects a clear message and a non-zero status.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source/enginedata ${WORK}/data ${WORK}/save)

if(CASE STREQUAL "run")
  file(WRITE ${WORK}/source/enginedata/readme.txt "packed for the program test\n")
  execute_process(COMMAND ${BUNDLEPACK} pack ${WORK}/source ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bundlepack pack failed: ${rc}")
  endif()
  execute_process(COMMAND ${BUNDLEPACK} fat ${WORK}/data/secure_fat.gf ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bundlepack fat failed: ${rc}")
  endif()
  execute_process(COMMAND ${QK} --headless --frames 120 --data ${WORK}/data --save-dir ${WORK}/save
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qk exited with '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  if(NOT out MATCHES "PowerCallback called.")
    message(FATAL_ERROR "qk did not leave through the power path\nstdout:\n${out}\nstderr:\n${err}")
  endif()
elseif(CASE STREQUAL "missing")
  execute_process(COMMAND ${QK} --headless --frames 5 --data ${WORK}/data --save-dir ${WORK}/save
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(rc EQUAL 0)
    message(FATAL_ERROR "qk accepted an empty data root")
  endif()
  if(NOT err MATCHES "secure_fat.gf" OR NOT err MATCHES "${WORK}/data")
    message(FATAL_ERROR "qk did not name the path and the file it expected:\n${err}")
  endif()
else()
  message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()
