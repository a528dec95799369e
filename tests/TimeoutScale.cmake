# Time limits of the program runs a test script starts. A ThreadSanitizer
# build runs the game many times slower; scripts/tsan sets
# QK_TEST_TIMEOUT_SCALE in the tests' environment so the same limits hold
# relative to that build's speed.
set(QK_TIMEOUT_SCALE 1)
if(DEFINED ENV{QK_TEST_TIMEOUT_SCALE} AND "$ENV{QK_TEST_TIMEOUT_SCALE}" MATCHES "^[1-9][0-9]*$")
  set(QK_TIMEOUT_SCALE $ENV{QK_TEST_TIMEOUT_SCALE})
endif()
math(EXPR QK_RUN_TIMEOUT "100 * ${QK_TIMEOUT_SCALE}")
math(EXPR QK_LONG_RUN_TIMEOUT "600 * ${QK_TIMEOUT_SCALE}")
