# Test programs read the test framework from one precompiled header
# (cmake/test_pch.h), made once for all of them by the small program
# vistrel_test_pch (tests/support) with the test programs' own options: parsing the framework
# is most of what a test file costs to compile, and a header of its own per
# test program cost as much again as the files of the smaller ones.
option(VISTREL_TEST_PCH "Compile the test framework's headers once for every test program" ON)
set(VISTREL_TEST_PCH_HEADER "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/test_pch.h>")

# The test programs' own code: line tables only (function names and lines
# for a failure's stack) and the optimisation meant for debugging (-Og),
# which together cost well under half of what -O2 -g does to compile the
# test framework's templates, and a fifth less than -O1 (the test files
# compile in a good half of a clean build); -Og keeps the flow analysis
# behind the warnings of uninitialised use. The code under test keeps its
# full debug information and -O2. A test program
# that reads its own locals and parameters back (FULL_DEBUG) keeps full
# debug information and the optimisation of the code under test, and a
# precompiled header of its own: the compiler does not take the shared one,
# made with line tables only, into such a compilation.
function(vistrel_test_options name)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -g1 -Og)
  endif()
endfunction()

# vistrel_test(<name> [FULL_DEBUG] SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# One GoogleTest executable; every test case becomes its own CTest test,
# carrying LABELS when given, bounded by five minutes, or by
# VISTREL_TSAN_TEST_TIMEOUT seconds in the ThreadSanitizer build, where
# everything runs several times slower.
set(VISTREL_TSAN_TEST_TIMEOUT 1500 CACHE STRING "Seconds each test may take in the ThreadSanitizer build")
if(VISTREL_TSAN)
  set(VISTREL_TEST_TIMEOUT ${VISTREL_TSAN_TEST_TIMEOUT})
else()
  set(VISTREL_TEST_TIMEOUT 300)
endif()
function(vistrel_test name)
  cmake_parse_arguments(T "FULL_DEBUG" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vistrel_testmain vistrel_testsupport GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_FULL_DEBUG)
    target_compile_options(${name} PRIVATE -g -O2)
    if(VISTREL_TEST_PCH)
      target_precompile_headers(${name} PRIVATE ${VISTREL_TEST_PCH_HEADER})
    endif()
  else()
    vistrel_test_options(${name})
    # The test files of a program compile in batches, sixteen to a unit: a
    # test file's own code is small beside the framework's templates and the
    # headers it shares with its neighbours, which a batch instantiates once
    # (sixteen cost a ninth less to compile than eight).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # g++ takes a batched file for a header, and would warn of every test
    # whose fixture lies in the file's unnamed namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    # A test file keeps its own code in a namespace named after the file, so
    # that in a batch its helpers neither meet nor silently outbid a
    # neighbour's or a shared header's of the same name (a file that reopens
    # a namespace of the code under test keeps its code there). Other sources of a
    # test program (the library files and fixtures it compiles in) have their
    # names at file scope and go alone.
    foreach(f IN LISTS T_SOURCES)
      if(NOT f MATCHES "_test\\.cpp$")
        set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    if(VISTREL_TEST_PCH)
      # The header made once by vistrel_test_pch (tests/support).
      target_precompile_headers(${name} REUSE_FROM vistrel_test_pch)
      # The header is C++ only: C files of a test program go without it,
      # each on its own (a batch of C files would be given the header).
      foreach(f IN LISTS T_SOURCES)
        if(f MATCHES "\\.c$")
          set_source_files_properties(${f} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
  endif()
  # The test cases are listed when the tests run, not after each link, so a
  # busy machine's slow listing cannot fail the build. Each property carries
  # a single value: list values do not survive the discovery step. Tests that need more of the environment set it themselves.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "VISTREL_DESKTOP=headless" ENVIRONMENT_MODIFICATION "TZ=set:UTC" TIMEOUT ${VISTREL_TEST_TIMEOUT}
               LABELS "${T_LABELS}")
endfunction()

# The runs of the whole program (each starts Vistrel as its own process on a
# desktop of its own and drives it from outside) live in test files named
# *_desk_test.cpp or *_program_test.cpp. They build into a test program of
# their own, labelled "program", so the test command can schedule them apart
# from the in-process tests. Splits the files of `var` into `var` (the rest)
# and `runs_var`.
function(vistrel_split_program_runs var runs_var)
  set(rest)
  set(runs)
  foreach(f IN LISTS ${var})
    if(f MATCHES "_(desk|program)_test\\.cpp$")
      list(APPEND runs ${f})
    else()
      list(APPEND rest ${f})
    endif()
  endforeach()
  set(${var} ${rest} PARENT_SCOPE)
  set(${runs_var} ${runs} PARENT_SCOPE)
endfunction()

# vistrel_bench(<name> SOURCES <files...> LIBS <libs...>)
# Google Benchmark executable in build/bench; benchmarks are not tests, so
# the default build leaves them out: `cmake --build build --target
# vistrel_benchmarks` builds them all, or name one.
if(NOT TARGET vistrel_benchmarks)
  add_custom_target(vistrel_benchmarks)
endif()
function(vistrel_bench name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  add_dependencies(vistrel_benchmarks ${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # A benchmark's own code keeps the optimisation of the code it measures,
  # and line tables only (what a profile names): full debug information of
  # its templates costs a sixth more to compile.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -g1)
  endif()
endfunction()

# vistrel_shared_library(<name> SOURCES ...): a deliverable that exports only
# what its sources mark as exported.
function(vistrel_hidden target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# vistrel_precompile_all(): every C++ target defined so far in the tree reads
# the standard library headers of cmake/pch.h from a precompiled header.
# Called once, after every folder has been added.
function(vistrel_precompile_all)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        target_precompile_headers(${t} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch.h>")
      endif()
    endforeach()
  endwhile()
endfunction()

# vistrel_fuzz(<name> SOURCES <files...> LIBS <libs...> [CORPUS <folder>] [MAX_LEN <bytes>])
# A libFuzzer target in build/fuzz/bin (fuzz build only), and its bounded run
# as the test Fuzz.<name>: VISTREL_FUZZ_SECONDS (default 10) of fuzzing, from
# the seed VISTREL_FUZZ_SEED (default 1, so a run can be repeated; 0 draws a
# fresh one each run), from
# the committed corpus (a folder beside the target, read only) and the
# inputs it found before (build/fuzz/corpus/<name>). Findings land in
# build/fuzz/findings; the machine home and temporary files of a run stay in
# build/fuzz/scratch/<name>.
set(VISTREL_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz target runs in its test")
set(VISTREL_FUZZ_SEED 1 CACHE STRING "Seed of each fuzz target's run in its test (0: a fresh one each run)")
function(vistrel_fuzz name)
  if(NOT VISTREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vistrel_fuzzers ${name})
  set(found ${CMAKE_BINARY_DIR}/corpus/${name})
  set(scratch ${CMAKE_BINARY_DIR}/scratch/${name})
  set(findings ${CMAKE_BINARY_DIR}/findings)
  set(corpora ${found})
  if(F_CORPUS)
    list(APPEND corpora ${F_CORPUS})
  endif()
  # The scratch folder is made fresh by the run's own command line, so a
  # killed run leaves nothing but the build folder to clean.
  add_test(NAME Fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env VISTREL_HOME=${scratch}/home TMPDIR=${scratch} VISTREL_DESKTOP=headless TZ=UTC
            ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1
            $<TARGET_FILE:${name}> -max_total_time=${VISTREL_FUZZ_SECONDS} -seed=${VISTREL_FUZZ_SEED} -timeout=10 -rss_limit_mb=2048
            -max_len=${F_MAX_LEN} -print_final_stats=1 -artifact_prefix=${findings}/${name}- ${corpora})
  add_test(NAME Fuzz.${name}.prepare
    COMMAND ${CMAKE_COMMAND} -E make_directory ${found} ${findings} ${scratch}/home)
  add_test(NAME Fuzz.${name}.cleanup COMMAND ${CMAKE_COMMAND} -E rm -rf ${scratch})
  set_tests_properties(Fuzz.${name}.prepare PROPERTIES FIXTURES_SETUP fuzz_${name} LABELS fuzz)
  set_tests_properties(Fuzz.${name}.cleanup PROPERTIES FIXTURES_CLEANUP fuzz_${name} LABELS fuzz)
  # The test's time limit follows the run's: libFuzzer stops itself after
  # VISTREL_FUZZ_SECONDS, and may go on past them by one input's time (at
  # most -timeout), its leak check and its report of a crash. A limit below
  # that would kill a run that had not ended and hide what it found behind
  # a timeout.
  math(EXPR limit "${VISTREL_FUZZ_SECONDS} + ${VISTREL_FUZZ_SECONDS} / 10 + 120")
  set_tests_properties(Fuzz.${name} PROPERTIES FIXTURES_REQUIRED fuzz_${name} LABELS fuzz
                       TIMEOUT ${limit})
endfunction()

# The program's rooms, bottom floor first. Each is a target of its own
# (vistrel_room_<room>, an object library) that links only the rooms it
# names as below it; the program library vistrel_program holds them all.
# The rooms include each other's headers by folder ("display/Views.h") from
# the source root; a room's own compilation finds, ahead of the source root,
# a wall header in place of every header of a room not below it, so an
# include going up or sideways stops the build with an error that names it.
set(VISTREL_ROOMS program_base display controls sites query export playback mainwnd app)

# vistrel_room_target(<name> [BELOW <rooms...>] [SOURCES <files...>] [EXCLUDE <files...>])
# The room's target: its folder's .cpp files (or SOURCES), less EXCLUDE.
# What its code links beyond the rooms it names goes on
# vistrel_room_<name> with target_link_libraries(... PUBLIC ...).
function(vistrel_room_target name)
  cmake_parse_arguments(R "" "" "BELOW;SOURCES;EXCLUDE" ${ARGN})
  if(NOT name IN_LIST VISTREL_ROOMS)
    message(FATAL_ERROR "vistrel_room_target: ${name} is not one of the rooms (${VISTREL_ROOMS})")
  endif()
  if(R_SOURCES)
    list(TRANSFORM R_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(room_sources ${R_SOURCES})
  else()
    file(GLOB room_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(f IN LISTS R_EXCLUDE)
    list(REMOVE_ITEM room_sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set(room vistrel_room_${name})
  add_library(${room} OBJECT ${room_sources})
  target_include_directories(${room} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(below IN LISTS R_BELOW)
    if(NOT below IN_LIST VISTREL_ROOMS)
      message(FATAL_ERROR "vistrel_room_target(${name}): ${below} is not one of the rooms")
    endif()
    target_link_libraries(${room} PUBLIC vistrel_room_${below})
  endforeach()
  target_link_libraries(vistrel_program PUBLIC ${room})
  set(floor ${room})
  foreach(below IN LISTS R_BELOW)
    list(APPEND floor vistrel_room_${below})
  endforeach()
  set_property(GLOBAL PROPERTY VISTREL_ROOM_FLOOR_${name} ${floor})

  # The walls: every header of every other room not named below this one.
  set(walls ${CMAKE_BINARY_DIR}/room_walls/${name})
  file(REMOVE_RECURSE ${walls})
  foreach(other IN LISTS VISTREL_ROOMS)
    if(other STREQUAL name OR other IN_LIST R_BELOW)
      continue()
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${other}
         ${CMAKE_SOURCE_DIR}/${other}/*.h)
    foreach(h IN LISTS headers)
      file(CONFIGURE OUTPUT ${walls}/${other}/${h}
           CONTENT "#error \"${name}/ may not include ${other}/${h}: ${other}/ is not below ${name}/ (a lower room owns an interface or a message the higher room implements)\"\n")
    endforeach()
  endforeach()
  target_include_directories(${room} BEFORE PRIVATE ${walls})

  # A quoted include is looked for beside the including file before any
  # include folder, so "../mainwnd/VistrelDlgRules.h" would pass the walls:
  # before the room compiles, scripts/rooms.py refuses every include of its
  # files that reaches another room's folder by a relative path.
  file(GLOB_RECURSE room_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.inl)
  list(FILTER room_files EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(.*/)?(tests|bench|fuzz)/")
  set(checked ${CMAKE_BINARY_DIR}/room_checks/${name}.checked)
  add_custom_command(OUTPUT ${checked}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/room_checks
    COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/rooms.py --room ${name} --stamp ${checked}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/rooms.py ${room_files}
    COMMENT "Checking that ${name}/ includes no other room by a relative path" VERBATIM)
  add_custom_target(${room}_includes DEPENDS ${checked})
  add_dependencies(${room} ${room}_includes)
endfunction()

# vistrel_room_floor(<name> <var>): the rooms a test program of room <name>
# links, for target_link_libraries: the room itself and the rooms it names
# below it, each an object library whose every object goes into the test
# program. A room's code that calls a higher room (a function the room
# declares for itself) leaves a symbol nothing there defines, and the test
# program does not link.
function(vistrel_room_floor name var)
  get_property(floor GLOBAL PROPERTY VISTREL_ROOM_FLOOR_${name})
  if(NOT floor)
    message(FATAL_ERROR "vistrel_room_floor: no room ${name} declared yet")
  endif()
  set(${var} ${floor} PARENT_SCOPE)
endfunction()

# vistrel_room(<name> [BELOW <rooms...>] [TESTS_WITHOUT <files...>]): a room
# with the usual tests. Its target as vistrel_room_target makes it; every
# tests/*_test.cpp into one test program <name>_tests that links the room
# and the rooms below it (vistrel_room_floor), except the whole-program
# runs, which go into <name>_program_tests (label "program"). The objects of
# TESTS_WITHOUT (files of the room) stay out of <name>_tests, whose own code
# stands in for them. What the room's tests need beyond that goes on each
# name of ${name}_TEST_TARGETS (set in the caller's scope: the test programs
# the room has).
function(vistrel_room name)
  cmake_parse_arguments(RT "" "" "TESTS_WITHOUT" ${ARGN})
  vistrel_room_target(${name} ${RT_UNPARSED_ARGUMENTS})
  vistrel_room_floor(${name} floor)
  set(test_floor ${floor})
  if(RT_TESTS_WITHOUT)
    # The room's other objects as sources, and what the room links (the
    # rooms below it among them) without its objects.
    list(REMOVE_ITEM test_floor vistrel_room_${name})
    list(APPEND test_floor "$<TARGET_PROPERTY:vistrel_room_${name},INTERFACE_LINK_LIBRARIES>")
    set(leave_out)
    foreach(f IN LISTS RT_TESTS_WITHOUT)
      string(REPLACE "." "\\." f "${f}")
      list(APPEND leave_out "/${f}\\.o$")
    endforeach()
    list(JOIN leave_out "|" leave_out)
  endif()
  file(GLOB room_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  vistrel_split_program_runs(room_tests room_runs)
  set(targets)
  if(room_tests)
    vistrel_test(${name}_tests SOURCES ${room_tests} LIBS ${test_floor})
    if(RT_TESTS_WITHOUT)
      target_sources(${name}_tests PRIVATE "$<FILTER:$<TARGET_OBJECTS:vistrel_room_${name}>,EXCLUDE,${leave_out}>")
    endif()
    list(APPEND targets ${name}_tests)
  endif()
  if(room_runs)
    vistrel_test(${name}_program_tests SOURCES ${room_runs} LIBS ${floor} LABELS program)
    list(APPEND targets ${name}_program_tests)
  endif()
  set(${name}_TEST_TARGETS ${targets} PARENT_SCOPE)
endfunction()
