# Compiler settings shared by every target of the project.

find_program(QK_CCACHE ccache)
if(QK_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${QK_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QK_CCACHE})
endif()

add_compile_options(-Wall -Wextra)
# -O2 for release: g++ 12 at -O3 reports false -Wrestrict overlaps inside
# std::string's inlined copies, and -O2 loses nothing measurable here.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
# Line tables only in the tested build: sanitizer reports and debuggers still
# name file and line, while full debug information would double what the
# compiler writes and the linker reads.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "" FORCE)
if(QK_WERROR)
  add_compile_options(-Werror)
endif()

# mold links the many test, fuzz and tool executables several times faster
# than the default linker; without it the default one is used.
option(QK_FAST_LINKER "Link with mold when it is installed" ON)
if(QK_FAST_LINKER)
  find_program(QK_MOLD mold)
  if(QK_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

if(QK_SANITIZE)
  # The sanitized build optimises at -O1: its instrumented sources compile
  # about a third faster than at -O2, the sanitizers miss nothing there, and
  # its tests spend their time starting test programs, not in optimised loops.
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "" FORCE)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "" FORCE)
  # float-cast-overflow is not part of GCC's "undefined" group; it is named
  # so that a float from outside that does not fit its integer stops a test.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # The engine's categorised allocations go to the host allocator so that the
  # sanitizers see every block; the heaps are then exercised directly by tests.
  add_compile_definitions(QAN_HOST_ALLOCATOR=1)
endif()

if(QK_FUZZ OR QK_TSAN)
  if(QK_SANITIZE OR (QK_FUZZ AND QK_TSAN))
    message(FATAL_ERROR "QK_SANITIZE, QK_FUZZ and QK_TSAN are separate builds")
  endif()
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "" FORCE)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "" FORCE)
  add_compile_options(-fno-omit-frame-pointer)
  add_compile_definitions(QAN_HOST_ALLOCATOR=1)
endif()
if(QK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QK_FUZZ needs clang: libFuzzer comes with it")
  endif()
  # Every library carries the fuzzer's coverage hooks; only the entry points
  # link libFuzzer's driver (tests/fuzz).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # clang, unlike g++, does not inline every std::atomic of a larger struct.
  link_libraries(atomic)
endif()
if(QK_TSAN)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)

# Test programs start once per test case: as position-independent
# executables, each start spent most of its time applying the relocations of
# a binary of a few hundred megabytes. Linked at a fixed address they start
# about twice as fast. The game stays position-independent.
function(qk_test_executable target)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# The host tools start once a file they make: the default data's cook alone
# starts them some 1,700 times. Under the sanitizers a position-independent
# tool spent a third of each start (about 50 of 150 ms) applying relocations,
# so in that build they link at a fixed address too; release builds keep
# them position-independent.
function(qk_tool_executable target)
  if(QK_SANITIZE)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# Helper: a static library per subsystem folder, sources listed explicitly.
# Libraries compile as unity builds: their sources in batches, so each header
# is parsed once a batch instead of once a file. Sources of one library must
# therefore not share file-static or anonymous-namespace names or macros;
# -DQK_UNITY_BUILD=OFF compiles one file at a time again. Test suites stay
# file by file: their fixtures live in anonymous namespaces by design.
function(qk_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC Threads::Threads)
  if(QK_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
