# netgame-check and fake-lobby in one demo install, as a user runs them one after the other:
#   1. netgame-check online, two players: fake-lobby makes p1 and p2 for the check, and they are
#      the check's (they link its mark netgame-check-player);
#   2. the user moves the check's p1 and p2 away;
#   3. fake-lobby --players 2 on its own: p1 and p2 are now the lobby's;
#   4. the user puts a file in p2;
#   5. netgame-check again: the lobby's folders are not the check's, so it refuses (exit 2, the
#      reason alone on standard error) and p1, p2 and the user's file are left as they were.
# Arguments: -DCHECK=netgame-check -DLOBBY=fake-lobby -DDATAKIT=demo-install -DWORK=directory
cmake_policy(SET CMP0009 NEW)  # GLOB_RECURSE lists links, never follows them
include("${CMAKE_CURRENT_LIST_DIR}/../../testing/refused_folders.cmake")
file(REMOVE_RECURSE "${WORK}")
set(install "${WORK}/install")
execute_process(COMMAND "${DATAKIT}" "${install}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${install} failed: ${rc}")
endif()
set(check_args --transport online --players 2 --frames 300 "${install}")

# 1. The check's run; its player folders, made by fake-lobby, are the check's.
execute_process(COMMAND "${CHECK}" ${check_args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("first check: ${out}")
if(NOT (rc EQUAL 0 AND out MATCHES "^agree 2 peers 300 frames"))
  message(FATAL_ERROR "the first check: exit ${rc}\n${out}${err}")
endif()
foreach(p p1 p2)
  if(NOT IS_SYMLINK "${install}/${p}/netgame-check-player")
    message(FATAL_ERROR "${p}, made by fake-lobby for the check, does not link the check's mark")
  endif()
endforeach()

# 2. Moved away.
file(MAKE_DIRECTORY "${WORK}/moved")
foreach(p p1 p2)
  file(RENAME "${install}/${p}" "${WORK}/moved/${p}")
endforeach()

# 3. fake-lobby on its own, with a program that ends at once.
execute_process(COMMAND "${LOBBY}" --server 127.0.0.1:1 --players 2 "${install}" -- true INPUT_FILE /dev/null
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fake-lobby on its own: exit ${rc}\n${out}${err}")
endif()

# 4. The user's file.
file(WRITE "${install}/p2/mine.txt" "the user's own\n")
set(before "")
foreach(p p1 p2)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${install}/${p}" "${install}/${p}/*")
  list(APPEND before "${p}: ${entries}")
endforeach()

# 5. The check again.
execute_process(COMMAND "${CHECK}" ${check_args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("second check: exit ${rc} ${out}${err}")
set(failures "")
check_refused_run("the second check" "p1 is not a player folder of netgame-check" "")
set(after "")
foreach(p p1 p2)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${install}/${p}" "${install}/${p}/*")
  list(APPEND after "${p}: ${entries}")
endforeach()
if(NOT after STREQUAL before)
  string(APPEND failures "fake-lobby's folders held ${before}, now ${after}\n")
endif()
set(text "")
if(EXISTS "${install}/p2/mine.txt")
  file(READ "${install}/p2/mine.txt" text)
endif()
if(NOT text STREQUAL "the user's own\n")
  string(APPEND failures "the user's file in p2 was removed or changed\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
