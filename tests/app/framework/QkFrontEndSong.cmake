# The game from its title into the first song and on to the recap, on the
# default data: remote 0 validates every second and moves the D-pad half a
# second later (how soon each page is up depends on the loading), which
# takes it from the title through the song selection's song, the pre-lobby's
# mode and the lobby's start button; the classic module plays
# the disc's first song to its end, and the recap books it and goes back to
# the main menu's song selection on validate. The connected remote joins the song's one coach,
# so the recap gives PLAYER_0's final score.
include(${CMAKE_CURRENT_LIST_DIR}/../../TimeoutScale.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/save)
foreach(step "pack;${DATA};${WORK}/data/bundle_WII.ipk" "fat;${WORK}/data/secure_fat.gf;${WORK}/data/bundle_WII.ipk")
  execute_process(COMMAND ${BUNDLEPACK} ${step} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bundlepack ${step} failed: ${rc}")
  endif()
endforeach()
set(script "rate 200 60\nframe 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0\n")
foreach(frame RANGE 600 1260 60)
  math(EXPR down "${frame} + 30")
  string(APPEND script "frame ${frame}: remote 0 tap 2\nframe ${down}: remote 0 tap DOWN\n")
endforeach()
string(APPEND script "frame 2600: remote 0 tap 2\nend 2800\n")
file(WRITE ${WORK}/remote.txt "${script}")
execute_process(COMMAND ${REMOTE_SCRIPT} ${WORK}/remote.txt ${WORK}/remote.qkrr RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qk_remote_script failed: ${rc}")
endif()
# The help screens off: the pre-lobby's how-to would wait for an A no tap here gives.
execute_process(COMMAND ${QK} --nologos --no-help-screens --headless --frames 2800 --verbose --data ${WORK}/data --save-dir ${WORK}/save
                        --replay ${WORK}/remote.qkrr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_LONG_RUN_TIMEOUT})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qk exited with '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
endif()
# The steps, in this order, each once.
set(steps "title: PLAYER_0 validated" "song selection: song \"StepOne\" chosen in the classic mode"
          "lobby: the dance starts" "modules: current module GP_Classic"
          "gameplay: the song's score starts" "gameplay: the song's score has played out"
          "modules: current module Recap" "recap: PLAYER_0 final score " "modules: current module MainMenu")
set(rest "${out}")
foreach(step IN LISTS steps)
  string(FIND "${rest}" "${step}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "qk's log misses '${step}' in its place\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(LENGTH "${step}" length)
  string(SUBSTRING "${rest}" ${length} -1 rest)
endforeach()
