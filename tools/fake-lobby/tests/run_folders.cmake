# fake-lobby run as a user runs it, on its own, with a program that ends at once.
# First on folders it must not work in: a folder that is not a game install (no data.muf and
# registry.ini), and an install in which one of the player folders the run would make (p1..pN) is
# somebody else's (no fake-lobby-player link). Each is refused with exit 2 and the reason on
# standard error, alone (the usage line follows a usage error only), and the folder is left exactly
# as it was.
# Then the lobby's own p1 and p2, from a run of two players, and a second run of two: a file or a
# folder of the user's in p2, or p2's mark link leading to a mark outside the install, make the
# second run refuse in the same way, naming the file or the folder, and keep everything (p2 moved
# elsewhere and linked back is refused as a link, not a folder); over the
# clean folders (a game may have written the registry file) it makes them anew.
# Then twice in one install that netgame-check has used (its mark netgame-check-player is there,
# and netgame-player, its mark of old), three players and then two, with a folder of the user's
# named like a player folder (p9) put in between, a game's line in p1's registry file and a file
# left in p3: the second run makes p1 and p2 anew and leaves p3, which it does not make, and the
# user's p9 as they were. No folder of the lobby's own links either mark of the check's (the check
# would take it for its own and remove it); with --for netgame-check, as the check runs the lobby,
# each links both tools' marks, and still not the old one.
# Arguments: -DLOBBY=fake-lobby -DWORK=directory
cmake_policy(SET CMP0009 NEW)  # GLOB_RECURSE lists links, never follows them
include("${CMAKE_CURRENT_LIST_DIR}/../../testing/refused_folders.cmake")
file(REMOVE_RECURSE "${WORK}")
set(failures "")

function(run_lobby dir players)
  execute_process(COMMAND "${LOBBY}" --server 127.0.0.1:1 --players ${players} ${ARGN} "${dir}" -- true
                  INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Each case: name | the folder's files (comma-separated; each file holds its own path) | players
# and other switches | the expected reason (a regular expression) | "usage" for a usage error.
set(cases
  "not_an_install|p1/notes.txt,p2/save/slot.txt,readme.txt|2|is not a game install"
  "archive_alone|data.muf,p1/notes.txt|2|is not a game install"
  "registry_alone|registry.ini,p1/notes.txt|2|is not a game install"
  "foreign_player_folder|data.muf,registry.ini,p2/notes.txt|3|p2 is not a player folder of fake-lobby"
  "unknown_tool|data.muf,registry.ini|2 --for nobody|--for takes netgame-check|usage")
check_refused_folders("${WORK}" run_lobby ${cases})

# The lobby's own p1 and p2, as a run of two players leaves them.
function(lobby_install dir)
  file(WRITE "${dir}/data.muf" "archive\n")
  file(WRITE "${dir}/registry.ini" "")
  run_lobby("${dir}" 2)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
# Each case: name | the change to the lobby's folders | players | the expected reason ("": it runs).
set(own_cases
  "user_file|file:p2/mine.txt|2|/p2/mine.txt was not made by fake-lobby"
  "user_folder|file:p2/save/slot.txt|2|/p2/save was not made by fake-lobby"
  "mark_elsewhere|link:p2/fake-lobby-player|2|p2 is not a player folder of fake-lobby \\(its fake-lobby-player link leads to"
  "folder_moved|moved:p2|2|p2 is not a player folder of fake-lobby \\(it is a link to [^ ]*/elsewhere/p2, not a folder\\)"
  "game_registry|registry:p2/registry.ini|2|"
  "clean||2|")
check_own_player_folders("${WORK}/own" lobby_install run_lobby ${own_cases})

# Two runs in one install.
set(install "${WORK}/install")
file(WRITE "${install}/data.muf" "archive\n")
file(WRITE "${install}/registry.ini" "")
file(WRITE "${install}/netgame-check-player" "netgame-check's mark\n")
file(WRITE "${install}/netgame-player" "netgame-check's mark of old\n")
foreach(players 3 2)
  run_lobby("${install}" ${players})
  if(NOT rc EQUAL 0)
    string(APPEND failures "the run of ${players} players: exit ${rc}\n${out}${err}\n")
  endif()
  foreach(i RANGE 1 ${players})
    if(NOT out MATCHES "player ${i} exit 0")
      string(APPEND failures "the run of ${players} players: player ${i} did not end well\n${out}\n")
    endif()
  endforeach()
  if(players EQUAL 3)
    file(WRITE "${install}/p9/notes.txt" "the user's own\n")
    file(APPEND "${install}/p1/registry.ini" "; the first run's game\n")
    file(WRITE "${install}/p3/kept.txt" "kept by the user\n")
  endif()
endforeach()
foreach(p p1 p2 p3)
  if(NOT IS_SYMLINK "${install}/${p}/fake-lobby-player" OR NOT IS_SYMLINK "${install}/${p}/data.muf"
     OR NOT EXISTS "${install}/${p}/registry.ini")
    string(APPEND failures "${p} is not a player folder of fake-lobby\n")
  endif()
  foreach(mark netgame-check-player netgame-player)
    if(EXISTS "${install}/${p}/${mark}" OR IS_SYMLINK "${install}/${p}/${mark}")
      string(APPEND failures "${p}, a folder of fake-lobby's own, links netgame-check's mark ${mark}\n")
    endif()
  endforeach()
endforeach()
file(READ "${install}/p1/registry.ini" text)
if(text MATCHES "the first run's game")
  string(APPEND failures "p1 of the first run was not made anew\n")
endif()
set(text "")
if(EXISTS "${install}/p3/kept.txt")
  file(READ "${install}/p3/kept.txt" text)
endif()
if(NOT text STREQUAL "kept by the user\n")
  string(APPEND failures "p3, which the second run does not make, was removed or changed\n")
endif()
file(GLOB_RECURSE p9 LIST_DIRECTORIES true RELATIVE "${install}/p9" "${install}/p9/*")
set(text "")
if(EXISTS "${install}/p9/notes.txt")
  file(READ "${install}/p9/notes.txt" text)
endif()
if(NOT (p9 STREQUAL "notes.txt" AND text STREQUAL "the user's own\n"))
  string(APPEND failures "the user's p9 was changed: it holds \"${p9}\"\n")
endif()

# A link of the user's where the lobby writes its mark: the mark replaces the link, and the file it
# led to keeps its text.
set(install "${WORK}/mark_linked")
file(WRITE "${install}/data.muf" "archive\n")
file(WRITE "${install}/registry.ini" "")
file(WRITE "${WORK}/aside/mine.txt" "the user's own\n")
file(CREATE_LINK "${WORK}/aside/mine.txt" "${install}/fake-lobby-player" SYMBOLIC)
run_lobby("${install}" 2)
file(READ "${WORK}/aside/mine.txt" text)
if(NOT rc EQUAL 0 OR IS_SYMLINK "${install}/fake-lobby-player" OR NOT text STREQUAL "the user's own\n")
  string(APPEND failures "the lobby wrote its mark through the user's link (exit ${rc}): the file holds \"${text}\"\n")
endif()

# Made for netgame-check: the folders link both marks.
set(install "${WORK}/for_check")
file(WRITE "${install}/data.muf" "archive\n")
file(WRITE "${install}/registry.ini" "")
file(WRITE "${install}/netgame-check-player" "netgame-check's mark\n")
file(WRITE "${install}/netgame-player" "netgame-check's mark of old\n")
run_lobby("${install}" 2 --for netgame-check)
if(NOT rc EQUAL 0)
  string(APPEND failures "the run for netgame-check: exit ${rc}\n${out}${err}\n")
endif()
foreach(p p1 p2)
  if(NOT IS_SYMLINK "${install}/${p}/fake-lobby-player" OR NOT IS_SYMLINK "${install}/${p}/netgame-check-player"
     OR NOT IS_SYMLINK "${install}/${p}/data.muf" OR NOT EXISTS "${install}/${p}/registry.ini")
    string(APPEND failures "${p}, made for netgame-check, does not link both marks\n")
  endif()
  if(EXISTS "${install}/${p}/netgame-player" OR IS_SYMLINK "${install}/${p}/netgame-player")
    string(APPEND failures "${p}, made for netgame-check, links the check's old mark\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
