# vistrel_test(<name> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable; every test case becomes its own CTest test.
function(vistrel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vistrel_testmain vistrel_testsupport GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Each property carries a single value: list values do not survive the
  # discovery step. Tests that need more of the environment set it themselves.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VISTREL_DESKTOP=headless" ENVIRONMENT_MODIFICATION "TZ=set:UTC" TIMEOUT 300)
endfunction()

# vistrel_bench(<name> SOURCES <files...> LIBS <libs...>)
# Google Benchmark executable in build/bench; benchmarks are not tests.
function(vistrel_bench name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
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
