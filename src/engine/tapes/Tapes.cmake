# Tapes as data: the tape template, its clips, the curve sample records and
# the player classes the clips make.
qk_library(qan_engine_tapes
  ${CMAKE_CURRENT_LIST_DIR}/Clip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyClips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActionClips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeClips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipPlayers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapePlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curvehelper/CurveKeyValue.cpp
)
target_link_libraries(qan_engine_tapes PUBLIC qan_engine_templates qan_core)
