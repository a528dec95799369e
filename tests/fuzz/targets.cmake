qk_fuzz_target(string8 ${CMAKE_CURRENT_LIST_DIR}/String8Fuzz.cpp qan_core)
qk_fuzz_target(command_args ${CMAKE_CURRENT_LIST_DIR}/CommandArgsFuzz.cpp qan_core)
qk_fuzz_target(archive_memory ${CMAKE_CURRENT_LIST_DIR}/ArchiveMemoryFuzz.cpp qan_core)
qk_fuzz_target(path ${CMAKE_CURRENT_LIST_DIR}/PathFuzz.cpp qan_core)
