# Registers a GoogleTest program's tests with CTest one suite per entry (run after each link of the
# program, see gx_add_tests): lists the program's tests and writes OUT, a CTest file with one
# add_test per suite that runs the suite's tests in one process (--gtest_filter=Suite.*).
#
#   cmake -D EXE=program -D OUT=file -D TIMEOUT=seconds-per-test -D WORKDIR=folder
#         [-D FIXTURE=name] -P gtest_suites.cmake
#
# A suite's limit is its tests' limit times their number, at most an hour.
foreach(var EXE OUT TIMEOUT WORKDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "gtest_suites.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()

# Suite lines start at the margin and end with a dot (a typed or parameterised suite adds a
# comment after it); test lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(current)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(current "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)" AND current)
    if(NOT current MATCHES "^DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      if(NOT DEFINED count_${current})
        list(APPEND suites "${current}")
        set(count_${current} 0)
      endif()
      math(EXPR count_${current} "${count_${current}} + 1")
    endif()
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${EXE} --gtest_list_tests named no test:\n${listing}")
endif()

set(text "")
foreach(suite IN LISTS suites)
  math(EXPR limit "${TIMEOUT} * ${count_${suite}}")
  if(limit GREATER 3600)
    set(limit 3600)
  endif()
  string(APPEND text "add_test([==[${suite}.*]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND text "set_tests_properties([==[${suite}.*]==] PROPERTIES TIMEOUT ${limit} WORKING_DIRECTORY [==[${WORKDIR}]==]")
  if(FIXTURE)
    string(APPEND text " FIXTURES_REQUIRED ${FIXTURE}")
  endif()
  string(APPEND text ")\n")
endforeach()
file(WRITE "${OUT}" "${text}")
