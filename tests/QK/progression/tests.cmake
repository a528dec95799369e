# Statistics, progression and the mojo wallet: their save records field by
# field, their counters, the progression over a catalogue registered by hand
# and the wallet's special bonuses on a seeded shared generator; the content
# advisor's rebuilds, chains, picking and record on such a catalogue.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameStatsManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_MojoManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_ContentAdvisorTest.cpp
)
