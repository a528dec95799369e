# Runs the qk program on the project's default data, packed from data/ the
# way scripts/run packs it: the alias table must load for real.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/save)
execute_process(COMMAND ${BUNDLEPACK} pack ${SOURCE}/data ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bundlepack pack failed: ${rc}")
endif()
execute_process(COMMAND ${BUNDLEPACK} fat ${WORK}/data/secure_fat.gf ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bundlepack fat failed: ${rc}")
endif()
execute_process(COMMAND ${QK} --headless --frames 5 --data ${WORK}/data --save-dir ${WORK}/save
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qk exited with '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT out MATCHES "AliasManager: 15 aliases from 'enginedata/common.alias8'")
  message(FATAL_ERROR "qk did not load the default alias table\nstdout:\n${out}\nstderr:\n${err}")
endif()
