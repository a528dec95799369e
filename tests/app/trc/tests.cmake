list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TRCMessageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRCManagerAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRCManagerAdapterWIITest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_TRCManagerAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRCLocalisationDetailTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerTrackingManagerTest.cpp
)
