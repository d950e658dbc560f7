# Small helpers shared by every folder's CMakeLists.txt.

# gx_add_tests(NAME SOURCES a.cpp b.cpp LIBS x y [DEMO_INSTALL] [TIMEOUT seconds])
# One GoogleTest program per folder; each test is registered with CTest on its own, or with
# TEST_PER_SUITE each suite (one process runs the suite's tests). DEMO_INSTALL:
# the tests make demo installs (tools/demo-install), so they link its library and require the
# CTest fixture that writes the pristine install first. TIMEOUT: each test's limit (300 s if not
# given).
function(gx_add_tests name)
  cmake_parse_arguments(T "DEMO_INSTALL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  # The test programs' own code (GoogleTest's expectations above all) is most of what the build
  # compiles and little of what the tests run: the code under test comes from the libraries and
  # object libraries, which keep their level. So the tests themselves compile at -O0 in every
  # build, every check still in: under the sanitizers about 60% less compile time than -O1, in the
  # plain build 20-40% less (and -O1 about 40% less than -O2).
  if(NOT FUZZ)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Shared helpers of tests that run the tools (tools/testing/tool_test.h).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/testing)
  set(fixture)
  if(T_DEMO_INSTALL)
    target_link_libraries(${name} PRIVATE demo_install)
    add_dependencies(${name} demo-install)
    set(fixture FIXTURES_REQUIRED demo_pristine)
  endif()
  if(TEST_PER_SUITE)
    # One CTest entry per suite (cmake/gtest_suites.cmake), written after each link.
    set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    set(fixture_arg)
    if(T_DEMO_INSTALL)
      set(fixture_arg -D FIXTURE=demo_pristine)
    endif()
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites} -D TIMEOUT=${T_TIMEOUT}
              -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} ${fixture_arg} -P ${CMAKE_SOURCE_DIR}/cmake/gtest_suites.cmake
      BYPRODUCTS ${suites} VERBATIM)
    file(WRITE ${include}
      "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\nelse()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} ${fixture}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()

# Hidden visibility for the shared libraries: only what a library marks for export is seen.
function(gx_hidden target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# gx_build_paths(TARGET NAME=PATH ...): the compile definitions NAME by which TARGET's code finds a
# file of the build: a program or library ($<TARGET_FILE:x>, which must land in <build>/bin as every
# program and library does), or a folder of the build or of the source tree (an absolute path).
# NAME expands to GxBuildPath("<PATH relative to the build folder>") (tools/testing/build_path.h,
# included into every source of TARGET), a const char* as a string literal was. An absolute path
# would put the clone's own folder into the compile command, and the compiler cache would never
# share that compile between two clones.
function(gx_build_paths target)
  foreach(def ${ARGN})
    if(NOT def MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=(.+)$")
      message(FATAL_ERROR "gx_build_paths(${target}): '${def}' is not NAME=PATH")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(path ${CMAKE_MATCH_2})
    if(path MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
      set(relative "bin/$<TARGET_FILE_NAME:${CMAKE_MATCH_1}>")
    elseif(IS_ABSOLUTE "${path}")
      file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${path})
    else()
      message(FATAL_ERROR "gx_build_paths(${target}): ${name} is neither $<TARGET_FILE:...> nor absolute")
    endif()
    target_compile_definitions(${target} PRIVATE "${name}=GxBuildPath(\"${relative}\")")
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/testing)
  target_compile_options(${target} PRIVATE "SHELL:-include build_path.h")
endfunction()
