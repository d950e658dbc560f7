# ghoulden-datakit run as a user runs it on a folder holding a file of the user's where the kit
# makes a folder (music/, data/, a folder under data/, one it packs away): refused with exit 2 and
# the reason naming the file, and the folder left exactly as it was (nothing written).
# Arguments: -DDATAKIT=ghoulden-datakit -DWORK=directory
# Each case: name | the folder's files (comma-separated; each file holds its own path) | switches
# (none) | the expected reason (a regular expression).
set(cases
  "music_a_file|music,notes.txt||/music is not a folder, and the data kit makes a folder there"
  "data_a_file|data||/data is not a folder, and the data kit makes a folder there"
  "wp2_a_file|data/wp2,data/mine.txt||/data/wp2 is not a folder, and the data kit makes a folder there"
  "sounds_a_file|sounds||/sounds is not a folder, and the data kit makes a folder there")
include("${CMAKE_CURRENT_LIST_DIR}/../../testing/refused_folders.cmake")
file(REMOVE_RECURSE "${WORK}")
set(failures "")
function(run_kit dir)
  execute_process(COMMAND "${DATAKIT}" ${ARGN} "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
check_refused_folders("${WORK}" run_kit ${cases})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
