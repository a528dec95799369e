list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TRCMessageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRCManagerAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRCManagerAdapterWIITest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_TRCManagerAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRCLocalisationDetailTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerTrackingManagerTest.cpp
)
# Every text the default data's system-message table names is worded in
# every language of the localisation table.
add_test(NAME MessageTexts.EveryTableTextHasALineInEveryLanguage
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/lint/MessageTexts.sh
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/localisationtrc.tpl.txt
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/localisation.txt
                 7247 7277 7278 7249 7248 7218 7231 7276 7219 7312 6968)
