# Runs the qk program as a user would. CASE=run packs a small data root with
# bundlepack and expects 120 headless frames to end through the power button
# with status 0; CASE=missing expects a clear message and a non-zero status.
include(${CMAKE_CURRENT_LIST_DIR}/../../TimeoutScale.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source/enginedata ${WORK}/data ${WORK}/save)

if(CASE STREQUAL "run" OR CASE STREQUAL "replay" OR CASE STREQUAL "badroot" OR CASE STREQUAL "mic")
  file(WRITE ${WORK}/source/enginedata/readme.txt "packed for the program test\n")
  execute_process(COMMAND ${BUNDLEPACK} pack ${WORK}/source ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bundlepack pack failed: ${rc}")
  endif()
  execute_process(COMMAND ${BUNDLEPACK} fat ${WORK}/data/secure_fat.gf ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bundlepack fat failed: ${rc}")
  endif()
  set(replay "")
  if(CASE STREQUAL "replay")
    file(WRITE ${WORK}/session.txt "rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\n"
         "frame 40: remote 0 press A\nframe 42: remote 0 release A\nframe 50: remote 0 accel 0.1 -1 0.2\nend 120\n")
    execute_process(COMMAND ${REMOTE_SCRIPT} ${WORK}/session.txt ${WORK}/session.qkrr RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "qk_remote_script failed: ${rc}")
    endif()
    file(WRITE ${WORK}/damaged.qkrr "not a recording")
    execute_process(COMMAND ${QK} --headless --frames 10 --data ${WORK}/data --save-dir ${WORK}/save
                            --replay ${WORK}/damaged.qkrr
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_RUN_TIMEOUT})
    if(rc EQUAL 0 OR NOT err MATCHES "byte 0")
      message(FATAL_ERROR "qk accepted a damaged recording ('${rc}')\nstderr:\n${err}")
    endif()
    set(replay --replay ${WORK}/session.qkrr)
  endif()
  if(CASE STREQUAL "badroot")
    # A root that is not on the disc is named as the fault; an option qk does
    # not know is reported with the hint to --help.
    execute_process(COMMAND ${QK} --headless --frames 5 --data ${WORK}/data --save-dir ${WORK}/save
                            --root=nowhere --nologo
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_RUN_TIMEOUT})
    if(rc EQUAL 0 OR NOT err MATCHES "cannot use root 'nowhere/': no such folder" OR err MATCHES "damaged")
      message(FATAL_ERROR "qk did not name the bad root ('${rc}')\nstderr:\n${err}")
    endif()
    if(NOT err MATCHES "unknown option '--nologo' [(]passed to the game as it is; see qk --help[)]")
      message(FATAL_ERROR "qk did not report the unknown option\nstderr:\n${err}")
    endif()
    return()
  endif()
  if(CASE STREQUAL "mic")
    # A microphone file in another format is refused before anything starts.
    execute_process(COMMAND ${SOX} -n -r 44100 -c 2 -b 16 -e signed-integer ${WORK}/stereo.wav synth 0.1 sine 440
                    RESULT_VARIABLE rc)
    execute_process(COMMAND ${QK} --headless --frames 5 --data ${WORK}/data --save-dir ${WORK}/save
                            --mic ${WORK}/stereo.wav
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_RUN_TIMEOUT})
    if(rc EQUAL 0 OR NOT err MATCHES "48000 Hz mono 16-bit PCM")
      message(FATAL_ERROR "qk did not refuse a stereo microphone file (${rc}):\n${err}")
    endif()
    execute_process(COMMAND ${SOX} -n -r 48000 -c 1 -b 16 -e signed-integer ${WORK}/tone.wav synth 2 sine 440 vol 0.5
                    RESULT_VARIABLE rc)
    set(replay --mic ${WORK}/tone.wav --verbose)
  endif()
  execute_process(COMMAND ${QK} --headless --frames 120 --data ${WORK}/data --save-dir ${WORK}/save ${replay}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_RUN_TIMEOUT})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qk exited with '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  if(NOT out MATCHES "PowerCallback called.")
    message(FATAL_ERROR "qk did not leave through the power path\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  # The microphone thread runs on the console clock, so the microphone starts
  # within the run however fast the host is.
  if(CASE STREQUAL "mic" AND NOT out MATCHES "QK_UIEventKaraokeMicrophone 1")
    message(FATAL_ERROR "qk never started the microphone\nstdout:\n${out}\nstderr:\n${err}")
  endif()
elseif(CASE STREQUAL "missing")
  execute_process(COMMAND ${QK} --headless --frames 5 --data ${WORK}/data --save-dir ${WORK}/save
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_RUN_TIMEOUT})
  if(rc EQUAL 0)
    message(FATAL_ERROR "qk accepted an empty data root")
  endif()
  if(NOT err MATCHES "secure_fat.gf" OR NOT err MATCHES "${WORK}/data")
    message(FATAL_ERROR "qk did not name the path and the file it expected:\n${err}")
  endif()
else()
  message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()
