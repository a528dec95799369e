# The sound system's cooked records (buses, bus mixes, sound commands, the
# modifier base), apart from the sound manager so that event and data readers
# can use them.
qk_library(qan_engine_sounddata
  ${CMAKE_CURRENT_LIST_DIR}/BusDef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BusMix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundModifier.cpp
)
target_link_libraries(qan_engine_sounddata PUBLIC aulo qan_core)
