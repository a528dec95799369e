# The sound layer's data: handles, descriptors, limiters, the sound and
# music-part resources, the metronomes and the music manager.
target_sources(qan_engine_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LimitManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Metronome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundDictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedSoundResource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteFileStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music/MusicDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music/MusicManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music/MusicPart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music/MusicPartInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music/MusicPart_Template.cpp
)
