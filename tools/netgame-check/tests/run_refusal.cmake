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
cmake_policy(SET CMP0009 NEW)  # GLOB_RECURSE lists links, never follows them
file(REMOVE_RECURSE "${WORK}")
set(failures "")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 files)
  list(GET parts 2 args)
  list(GET parts 3 reason)
  string(REPLACE "," ";" files "${files}")
  separate_arguments(args UNIX_COMMAND "${args}")
  set(dir "${WORK}/${name}")
  foreach(f ${files})
    file(WRITE "${dir}/${f}" "${f}\n")
  endforeach()
  file(GLOB_RECURSE before LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  execute_process(COMMAND "${CHECK}" ${args} "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    string(APPEND failures "${name}: exit ${rc}, wanted 2\n${out}${err}\n")
  endif()
  if(NOT err MATCHES "${reason}")
    string(APPEND failures "${name}: no \"${reason}\" in: ${err}\n")
  endif()
  file(GLOB_RECURSE after LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  if(NOT before STREQUAL after)
    string(APPEND failures "${name}: the folder held ${before}, now ${after}\n")
  endif()
  foreach(f ${files})
    if(EXISTS "${dir}/${f}")
      file(READ "${dir}/${f}" text)
    else()
      set(text "")
    endif()
    if(NOT text STREQUAL "${f}\n")
      string(APPEND failures "${name}: ${f} was changed or removed\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
