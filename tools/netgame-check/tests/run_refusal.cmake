# netgame-check run as a user runs it on folders it must not work in: a folder that is not a game
# install (no data.muf and registry.ini), and an install in which one of the player folders the
# run would make (p1..pN) is somebody else's (no netgame-player link). Each is refused with exit 2
# and the reason on standard error, and the folder is left exactly as it was.
# Arguments: -DCHECK=netgame-check -DWORK=directory
# Each case: name | the folder's files (comma-separated; each file holds its own path) | switches |
# the expected reason (a regular expression).
set(cases
  "not_an_install|p1/notes.txt,p2/save/slot.txt,netgame-stop,readme.txt|--transport dplay --players 2|is not a game install"
  "archive_alone|data.muf,p1/notes.txt|--transport online --players 2|is not a game install"
  "registry_alone|registry.ini,p1/notes.txt|--transport dplay --players 2|is not a game install"
  "foreign_player_folder|data.muf,registry.ini,p2/notes.txt,netgame-stop|--transport dplay --players 2|p2 is not a player folder of netgame-check")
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
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
