# Two runs of netgame-check in one demo install, as a user runs it: three players, then two, with
# a folder of the user's named like a player folder (p9) put in the install between them. The
# second run makes its player folders p1 and p2 anew and leaves the first run's p3, which it does
# not make, and the user's p9 as they were.
# Before the first run, a scripts folder of the user's (made before the check ever ran, holding a
# file of the user's) is refused; after it, each of a user's changes to what the first run left is
# refused on its own: a file or a folder of the user's in the scripts folder, a script, the scripts
# folder's mark, the scripts folder or a player folder linked from elsewhere, a file of the user's
# in a player folder. A user's p1.txt or p9.txt in a scripts folder of the user's (without the
# check's mark) is refused before the first run, and the check's mark, where the user has left a
# link to a file of theirs, replaces the link and leaves the file.
# A refused run names what it saw, and leaves the install (and what its links lead to) as it was.
# Arguments: -DCHECK=netgame-check -DDATAKIT=demo-install -DWORK=directory
cmake_policy(SET CMP0009 NEW)  # GLOB_RECURSE lists links, never follows them
include("${CMAKE_CURRENT_LIST_DIR}/../../testing/refused_folders.cmake")
file(REMOVE_RECURSE "${WORK}")
set(install "${WORK}/install")
execute_process(COMMAND "${DATAKIT}" "${install}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${install} failed: ${rc}")
endif()
set(failures "")
function(run_check dir)
  execute_process(COMMAND "${CHECK}" ${ARGN} "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
check_changes_refused("${install}" "${WORK}/aside" run_check
  "users_scripts_folder|file:netgame-scripts/mine.txt|--transport dplay --players 2|/netgame-scripts/mine.txt was not made by netgame-check"
  "users_script|file:netgame-scripts/p1.txt|--transport dplay --players 2|/netgame-scripts/p1.txt was not made by netgame-check \\(.*/netgame-scripts holds no netgame-check-player link"
  "users_script_p9|file:netgame-scripts/p9.txt|--transport dplay --players 2|/netgame-scripts/p9.txt was not made by netgame-check \\(.*/netgame-scripts holds no netgame-check-player link")
if(EXISTS "${install}/netgame-scripts")
  message(FATAL_ERROR "the user's scripts folder was not put back as it was: ${failures}")
endif()
# A link of the user's where the check writes its mark: the mark replaces the link, and the file it
# led to keeps its text.
file(WRITE "${WORK}/aside/mark/mine.txt" "the user's own\n")
file(CREATE_LINK "${WORK}/aside/mark/mine.txt" "${install}/netgame-check-player" SYMBOLIC)
foreach(players 3 2)
  execute_process(COMMAND "${CHECK}" --transport dplay --players ${players} --frames 300 "${install}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${players} players: ${out}")
  if(NOT (rc EQUAL 0 AND out MATCHES "^agree ${players} peers 300 frames"))
    message(FATAL_ERROR "the run of ${players} players: exit ${rc}\n${out}${err}")
  endif()
  if(players EQUAL 3)
    # Each case: name | the change | switches | the expected reason.
    check_changes_refused("${install}" "${WORK}/aside" run_check
      "scripts_user_file|file:netgame-scripts/mine.txt|--transport dplay --players 2|/netgame-scripts/mine.txt was not made by netgame-check"
      "scripts_user_file_online|file:netgame-scripts/mine.txt|--transport online --players 2|/netgame-scripts/mine.txt was not made by netgame-check"
      "scripts_mark_elsewhere|link:netgame-scripts/netgame-check-player|--transport dplay --players 2|/netgame-scripts/netgame-check-player was not made by netgame-check \\(.*/netgame-scripts holds no netgame-check-player link"
      "scripts_user_folder|file:netgame-scripts/save/slot.txt|--transport dplay --players 2|/netgame-scripts/save was not made by netgame-check"
      "script_linked|link:netgame-scripts/p2.txt|--transport dplay --players 2|/netgame-scripts/p2.txt was not made by netgame-check"
      "scripts_moved|moved:netgame-scripts|--transport dplay --players 2|/netgame-scripts is not the scripts folder of netgame-check \\(it is a link to [^ ]*/elsewhere/netgame-scripts, not a folder\\)"
      "player_user_file|file:p2/mine.txt|--transport dplay --players 2|/p2/mine.txt was not made by netgame-check"
      "player_folder_moved|moved:p2|--transport dplay --players 2|/p2 is not a player folder of netgame-check \\(it is a link to [^ ]*/elsewhere/p2, not a folder\\)")
    file(READ "${WORK}/aside/mark/mine.txt" text)
    if(IS_SYMLINK "${install}/netgame-check-player" OR NOT text STREQUAL "the user's own\n")
      string(APPEND failures "the check wrote its mark through the user's link: the file it led to holds \"${text}\"\n")
    endif()
    file(WRITE "${install}/p9/notes.txt" "the user's own\n")
    file(GLOB_RECURSE p3_before LIST_DIRECTORIES true RELATIVE "${install}/p3" "${install}/p3/*")
    file(READ "${install}/p3/digest.txt" p3_digest)
  endif()
endforeach()
file(GLOB_RECURSE p3_after LIST_DIRECTORIES true RELATIVE "${install}/p3" "${install}/p3/*")
set(digest "")
if(EXISTS "${install}/p3/digest.txt")
  file(READ "${install}/p3/digest.txt" digest)
endif()
if(NOT (p3_before STREQUAL p3_after AND digest STREQUAL p3_digest))
  string(APPEND failures "p3 of the first run was removed or changed: it holds \"${p3_after}\"\n")
endif()
foreach(p p1 p2)
  if(NOT IS_SYMLINK "${install}/${p}/netgame-check-player")
    string(APPEND failures "${p} is not a player folder of the second run\n")
  endif()
endforeach()
file(GLOB p9 RELATIVE "${install}/p9" "${install}/p9/*")
if(EXISTS "${install}/p9/notes.txt")
  file(READ "${install}/p9/notes.txt" text)
else()
  set(text "")
endif()
if(NOT (p9 STREQUAL "notes.txt" AND text STREQUAL "the user's own\n"))
  string(APPEND failures "the user's p9 was changed: it holds \"${p9}\"\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
