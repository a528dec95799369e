# Runs the qk program on the project's default data root (data/ plus what the
# tools write at build time), packed the way scripts/run packs it: the alias
# table must load for real.
#   CASE=alias      the alias table and the sound configuration load
#   CASE=actions    the localisation table and the action maps load, the
#                   requested language is chosen, and a scripted remote's
#                   button press and swing fire their actions
#   CASE=pause      a recorded remote connects its player, and two Start
#                   presses outside a song pause nothing
#   CASE=modules    the module manager's share of the digest, the same on a
#                   second run, and the log naming the current module
include(${CMAKE_CURRENT_LIST_DIR}/../../TimeoutScale.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/save)
execute_process(COMMAND ${BUNDLEPACK} pack ${DATA} ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bundlepack pack failed: ${rc}")
endif()
execute_process(COMMAND ${BUNDLEPACK} fat ${WORK}/data/secure_fat.gf ${WORK}/data/bundle_WII.ipk RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bundlepack fat failed: ${rc}")
endif()
set(args --headless --frames 5 --data ${WORK}/data --save-dir ${WORK}/save)
if(CASE STREQUAL "actions")
  # The remote connects about half a second in; A goes down at frame 40 and
  # the remote swings up at frame 50.
  file(WRITE ${WORK}/remote.txt
    "frame 0: remote 0 connect\n"
    "frame 40: remote 0 press A\n"
    "frame 43: remote 0 release A\n"
    "frame 50: remote 0 accel 0 2.5 0\n"
    "frame 51: remote 0 accel 0 0 0\n"
    "end 60\n")
  execute_process(COMMAND ${REMOTE_SCRIPT} ${WORK}/remote.txt ${WORK}/remote.qkrr RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qk_remote_script failed: ${rc}")
  endif()
  set(args --headless --frames 60 --data ${WORK}/data --save-dir ${WORK}/save --replay ${WORK}/remote.qkrr
           --verbose --language=1)
endif()
if(CASE STREQUAL "pause")
  file(WRITE ${WORK}/remote.txt
    "frame 0: remote 0 connect\n"
    "frame 40: remote 0 tap PLUS\n"
    "frame 70: remote 0 tap PLUS\n"
    "end 100\n")
  execute_process(COMMAND ${REMOTE_SCRIPT} ${WORK}/remote.txt ${WORK}/remote.qkrr RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qk_remote_script failed: ${rc}")
  endif()
  set(args --headless --frames 100 --data ${WORK}/data --save-dir ${WORK}/save --replay ${WORK}/remote.qkrr)
endif()
if(CASE STREQUAL "modules")
  set(args --headless --frames 120 --digest-every 60 --verbose --data ${WORK}/data --save-dir ${WORK}/save)
endif()
execute_process(COMMAND ${QK} --nologos ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${QK_RUN_TIMEOUT})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qk exited with '${rc}'\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT out MATCHES "AliasManager: 15 aliases from 'enginedata/common.alias8'")
  message(FATAL_ERROR "qk did not load the default alias table\nstdout:\n${out}\nstderr:\n${err}")
endif()
# The sound configuration the alias table names gives the program its buses.
if(NOT out MATCHES "SoundManager: 4 buses from 'enginedata/config/soundconfig.tpl'")
  message(FATAL_ERROR "qk did not load the default sound configuration\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(CASE STREQUAL "actions")
  set(log "${out}${err}")
  # French is in the default table; the log names the language by number.
  foreach(expected "LocalisationManager: 3 languages from 'enginedata/localisation/localisation.lng'"
                   "LocalisationManager: language 1 chosen" "ZInputManager: 2 action maps loaded"
                   # VALIDATE (A pressed), the menus' MENU_VALID (A too) and SHAKE
                   # (the swing), pad 0, once each.
                   "ZInputManager: pad 0 action aa1f7df7 value 1" "ZInputManager: pad 0 action 40a15156 value 1"
                   "ZInputManager: pad 0 action d0a41e48 value 1")
    string(FIND "${log}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "'${expected}' missing from the log\n${log}")
    endif()
  endforeach()
  string(REGEX MATCHALL "ZInputManager: pad [0-9] action [0-9a-f]+" fired "${log}")
  list(LENGTH fired count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "expected exactly three actions, got: ${fired}")
  endif()
endif()
if(CASE STREQUAL "pause")
  set(log "${out}${err}")
  # The connection, and no pause: outside a song no screen takes the request.
  string(FIND "${log}" "GameManager: player 0 connected with controller 0" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the remote never connected its player\n${log}")
  endif()
  string(REGEX MATCHALL "GameManager: paused" pauses "${log}")
  list(LENGTH pauses count)
  if(NOT count EQUAL 0)
    message(FATAL_ERROR "expected no pause, got ${count}\n${log}")
  endif()
endif()
if(CASE STREQUAL "modules")
  set(log "${out}${err}")
  string(REGEX MATCHALL "digest frame [0-9]+ [^\n]*" lines "${out}")
  list(LENGTH lines count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected two digest lines\n${log}")
  endif()
  foreach(line IN LISTS lines)
    if(NOT line MATCHES " modules [0-9a-f]+ ")
      message(FATAL_ERROR "no module manager share in '${line}'")
    endif()
  endforeach()
  # Without the game's module classes the main menu is current, and said so.
  string(FIND "${log}" "modules: current module MainMenu" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the log does not name the current module\n${log}")
  endif()
  file(REMOVE_RECURSE ${WORK}/save)
  file(MAKE_DIRECTORY ${WORK}/save)
  execute_process(COMMAND ${QK} --nologos ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE again TIMEOUT ${QK_RUN_TIMEOUT})
  string(REGEX MATCHALL "digest frame [0-9]+ [^\n]*" second "${again}")
  if(NOT rc EQUAL 0 OR NOT lines STREQUAL second)
    message(FATAL_ERROR "a second run differs:\n${lines}\n${second}")
  endif()
endif()
