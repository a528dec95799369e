# Picture decoders against files ImageMagick makes at run time, checked with
# djpeg and ImageMagick's own decoding; the DXT1 encoder on hand-made blocks.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ImageProcessingTest.cpp
)
