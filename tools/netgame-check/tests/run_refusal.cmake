# netgame-check run as a user runs it on folders it must not work in: a folder that is not a game
# install (no data.muf and registry.ini), an install in which one of the player folders the run
# would make (p1..pN) is somebody else's (no netgame-check-player link), one whose scripts folder
# holds a file of the user's (a folder the user made, without the check's mark, even one holding
# files named like the check's scripts; or one the check made), and one with a folder
# of the user's named like a file the check writes (netgame-stop). Each is refused with
# exit 2 and the reason on standard error, alone (the usage line follows a usage error only), and
# the folder is left exactly as it was.
# Arguments: -DCHECK=netgame-check -DLOBBY=fake-lobby -DWORK=directory
# Each case: name | the folder's files (comma-separated; each file holds its own path) | switches |
# the expected reason (a regular expression) | "usage" for a usage error.
set(cases
  "not_an_install|p1/notes.txt,p2/save/slot.txt,netgame-stop,readme.txt|--transport dplay --players 2|is not a game install"
  "archive_alone|data.muf,p1/notes.txt|--transport online --players 2|is not a game install"
  "registry_alone|registry.ini,p1/notes.txt|--transport dplay --players 2|is not a game install"
  "foreign_player_folder|data.muf,registry.ini,p2/notes.txt,netgame-stop|--transport dplay --players 2|p2 is not a player folder of netgame-check"
  "player_folder_a_file|data.muf,registry.ini,p2|--transport dplay --players 2|p2 is not a player folder of netgame-check \\(it is not a folder\\)"
  "users_scripts_folder|data.muf,registry.ini,netgame-scripts/mine.txt|--transport dplay --players 2|/netgame-scripts/mine.txt was not made by netgame-check"
  "users_script_p9|data.muf,registry.ini,netgame-scripts/p9.txt|--transport dplay --players 2|/netgame-scripts/p9.txt was not made by netgame-check \\(.*/netgame-scripts holds no netgame-check-player link"
  "users_script_p1|data.muf,registry.ini,netgame-scripts/p1.txt,netgame-scripts/p1.level.txt|--transport online --players 2|/netgame-scripts/p1.level.txt was not made by netgame-check \\(.*/netgame-scripts holds no netgame-check-player link"
  "scripts_user_file_online|data.muf,registry.ini,netgame-scripts/p1.txt,netgame-scripts/p1.level.txt,netgame-scripts/mine.txt|--transport online --players 2|/netgame-scripts/mine.txt was not made by netgame-check"
  "stop_folder|data.muf,registry.ini,netgame-stop/notes.txt|--transport dplay --players 2|/netgame-stop is a folder, not a file of netgame-check's"
  "too_many_players|data.muf,registry.ini|--transport dplay --players 9|--players takes 2 to 8|usage")
include("${CMAKE_CURRENT_LIST_DIR}/../../testing/refused_folders.cmake")
file(REMOVE_RECURSE "${WORK}")
set(failures "")
function(run_check dir)
  execute_process(COMMAND "${CHECK}" ${ARGN} "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
check_refused_folders("${WORK}" run_check ${cases})

# The check's own p1 and p2 as an online run leaves them: made by fake-lobby for the check, with
# what the peers wrote there (their digests and marks). A file or a folder of the user's in p2,
# p2's mark link leading to a mark outside the install, or p2 moved elsewhere and linked back, is
# refused as above, naming the file or the folder (or the link), and everything is kept.
function(check_install dir)
  file(WRITE "${dir}/data.muf" "archive\n")
  file(WRITE "${dir}/registry.ini" "")
  file(WRITE "${dir}/netgame-check-player" "netgame-check's mark\n")
  execute_process(COMMAND "${LOBBY}" --server 127.0.0.1:1 --players 2 --for netgame-check "${dir}" -- true
                  INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  foreach(p p1 p2)
    foreach(f digest.txt digest.txt.start digest.txt.ready digest.txt.stopped digest.txt.ended)
      file(WRITE "${dir}/${p}/${f}" "player 0 1 2 3 0 100 0 0\n")
    endforeach()
  endforeach()
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
# Each case: name | the change to the check's folders | switches | the expected reason.
set(own_cases
  "user_file|file:p2/mine.txt|--transport dplay --players 2|/p2/mine.txt was not made by netgame-check"
  "user_file_online|file:p2/mine.txt|--transport online --players 2|/p2/mine.txt was not made by netgame-check"
  "user_folder|file:p2/save/slot.txt|--transport dplay --players 2|/p2/save was not made by netgame-check"
  "mark_elsewhere|link:p2/netgame-check-player|--transport dplay --players 2|p2 is not a player folder of netgame-check \\(its netgame-check-player link leads to"
  "folder_moved|moved:p2|--transport dplay --players 2|p2 is not a player folder of netgame-check \\(it is a link to [^ ]*/elsewhere/p2, not a folder\\)")
check_own_player_folders("${WORK}/own" check_install run_check ${own_cases})

# Player folders that an older fake-lobby made by hand in an install the check had used: it linked
# every entry of the install, the check's mark of that time (netgame-player) among them, with its
# own mark first once it had one. They are the lobby's, never the check's: the check refuses them
# (online, where it runs the lobby itself, as over DirectPlay) and leaves them whole, the user's
# file in p2 and the leftovers of the check's earlier run included.
# Each case: name | links in each folder | switches.
set(older_cases
  "older_lobby|fake-lobby-player,data.muf,netgame-player,netgame-stop|--transport online --players 2"
  "lobby_before_its_mark|data.muf,netgame-player,netgame-stop|--transport online --players 2"
  "older_lobby_dplay|fake-lobby-player,data.muf,netgame-player,netgame-stop|--transport dplay --players 2")
foreach(c ${older_cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 links)
  list(GET parts 2 args)
  string(REPLACE "," ";" links "${links}")
  separate_arguments(args UNIX_COMMAND "${args}")
  set(dir "${WORK}/${name}")
  foreach(f data.muf registry.ini fake-lobby-player netgame-player netgame-stop)
    file(WRITE "${dir}/${f}" "${f}\n")
  endforeach()
  foreach(p p1 p2)
    file(MAKE_DIRECTORY "${dir}/${p}")
    foreach(l ${links})
      file(CREATE_LINK "${dir}/${l}" "${dir}/${p}/${l}" SYMBOLIC)
    endforeach()
    file(WRITE "${dir}/${p}/registry.ini" "${p}/registry.ini\n")
  endforeach()
  file(WRITE "${dir}/p2/save/mine.txt" "the user's own\n")
  file(GLOB_RECURSE before LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  run_check("${dir}" ${args})
  check_refused_run("${name}" "p1 is not a player folder of netgame-check" "")
  file(GLOB_RECURSE after LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  if(NOT before STREQUAL after)
    string(APPEND failures "${name}: the install held ${before}, now ${after}\n")
  endif()
  foreach(p p1 p2)
    foreach(l ${links})
      if(NOT IS_SYMLINK "${dir}/${p}/${l}")
        string(APPEND failures "${name}: ${p}/${l} is no longer a link\n")
      endif()
    endforeach()
  endforeach()
  set(text "")
  if(EXISTS "${dir}/p2/save/mine.txt")
    file(READ "${dir}/p2/save/mine.txt" text)
  endif()
  if(NOT text STREQUAL "the user's own\n")
    string(APPEND failures "${name}: the user's file in p2 was removed or changed\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
