# A save that cannot be written, headless on a fresh demo install whose "data" folder the player
# cannot write: main menu, single player, the map's save button, slot 0. Into the empty slot the
# save screen stays, its heading says that the game could not be saved (the text file's words,
# against a golden picture of the heading), standard error says why, and no file is made. Over a
# slot saved before, after the question's yes, the same, and the old file is kept byte for byte.
# With the question open over that slot, a click on the empty slot 1 fails the same way and drops
# the question: the screen shows what the failed yes shows, and a yes after it saves nothing.
# The same script on a writable install saves the slot and goes back to the map.
# Permission bits do not stop root: run as root, the game runs in a user namespace of its own,
# where the folder's owner has no right beyond its permission bits; a probe write into the folder
# must fail there too, or the test ends, as it would prove nothing.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DGOLDEN_DIR=dir
#            -DPNG_RECTS=program [-DUPDATE=1: write the golden instead of comparing]
if(EXISTS "${WORK}")
  execute_process(COMMAND chmod -R u+w "${WORK}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/scripted_run.cmake)
scripted_pristine()
unset(ENV{PLATFORM_AUDIO_OUT})

# Main menu: single player (100, 310); on the map the graveyard (448, 176), so that the save holds
# a level and its slot shows as used; the map's save button (590, 301); slot 0 (66, 110). The
# pointer starts at the centre (320, 240); moves are relative.
set(to_slot
  "300 mouse move -220 70\n302 mouse down 0\n303 mouse up 0\n"
  "310 mouse move 348 -134\n312 mouse down 0\n313 mouse up 0\n"
  "320 mouse move 142 125\n322 mouse down 0\n323 mouse up 0\n"
  "330 mouse move -524 -191\n332 mouse down 0\n333 mouse up 0\n")
string(REPLACE ";" "" to_slot "${to_slot}")
file(WRITE "${WORK}/empty.txt" "${to_slot}")
# Over the occupied slot: the question's yes (590, 460).
file(WRITE "${WORK}/over.txt" "${to_slot}" "340 mouse move 524 350\n342 mouse down 0\n343 mouse up 0\n")
# The question open over slot 0, the empty slot 1 (193, 110), then yes (590, 460).
file(WRITE "${WORK}/over_empty.txt" "${to_slot}"
  "340 mouse move 127 0\n342 mouse down 0\n343 mouse up 0\n"
  "350 mouse move 397 350\n352 mouse down 0\n353 mouse up 0\n")

# The folder made read-only; `runner` becomes what the game must run under for it to hold.
set(runner)
function(make_read_only dir)
  execute_process(COMMAND chmod -R a-w "${dir}/data" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "chmod of ${dir}/data failed")
  endif()
  execute_process(COMMAND sh -c "echo > '${dir}/data/probe'" RESULT_VARIABLE plain OUTPUT_QUIET ERROR_QUIET)
  set(run)
  if(plain EQUAL 0)
    file(REMOVE "${dir}/data/probe")
    set(run unshare --user)
    execute_process(COMMAND ${run} sh -c "echo > '${dir}/data/probe'" RESULT_VARIABLE userns OUTPUT_QUIET ERROR_QUIET)
    if(userns EQUAL 0)
      message(FATAL_ERROR "no way found to make a folder that this user cannot write: the test would prove nothing")
    endif()
  endif()
  set(runner ${run} PARENT_SCOPE)
endfunction()

# Runs the game in WORK/name (a copy of WORK/from) with a script, cut after 380 frames; stderr into
# `err` of the caller.
function(run name from script)
  file(REMOVE_RECURSE "${WORK}/${name}")
  file(COPY "${WORK}/${from}/" DESTINATION "${WORK}/${name}")
  file(REMOVE "${WORK}/${name}/frame.png")
  set(ENV{PLATFORM_REGISTRY} "${WORK}/${name}/registry.ini")
  set(ENV{PLATFORM_INPUT} "${script}")
  set(ENV{PLATFORM_FRAMES} 380)
  set(ENV{PLATFORM_SCREENSHOT} "${WORK}/${name}/frame.png")
  if(ARGN)
    make_read_only("${WORK}/${name}")
  endif()
  execute_process(COMMAND ${runner} "${GHOULDEN}" WORKING_DIRECTORY "${WORK}/${name}" RESULT_VARIABLE rc
                  ERROR_VARIABLE errors TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ghoulden (${name}) exited with ${rc}:\n${errors}")
  endif()
  set(err "${errors}" PARENT_SCOPE)
endfunction()

function(expect_refused name slot)
  if(NOT err MATCHES "Cannot save the game to data.game\\.${slot}: [^\n]+")
    message(FATAL_ERROR "${name}: standard error does not say why the save failed:\n${err}")
  endif()
  if(UPDATE)
    set(update_flag --update)
  endif()
  # The heading above the back button, centred at (180, 410).
  execute_process(COMMAND "${PNG_RECTS}" "${WORK}/${name}/frame.png" "${GOLDEN_DIR}" "save_failed" ${update_flag}
                          heading 10 396 340 28
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name}: the save screen does not say that the game could not be saved (see above)")
  endif()
endfunction()

# Writable: slot 0 is saved and the map comes back; nothing on standard error about it.
run(saved pristine "${WORK}/empty.txt")
file(SIZE "${WORK}/saved/data/game.0" size)
if(NOT size EQUAL 3000)
  message(FATAL_ERROR "the writable install's save has ${size} bytes")
endif()
file(READ "${WORK}/saved/data/game.0" level LIMIT 1 HEX)
if(NOT level STREQUAL "00")
  message(FATAL_ERROR "the writable install's save holds level ${level}, not the graveyard")
endif()
if(err MATCHES "Cannot save")
  message(FATAL_ERROR "a save that was written is reported as failed:\n${err}")
endif()

# Read-only, the empty slot: nothing written, the screen stays and says so.
run(refused pristine "${WORK}/empty.txt" read-only)
if(EXISTS "${WORK}/refused/data/game.0")
  message(FATAL_ERROR "the read-only folder holds a save")
endif()
expect_refused(refused 0)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/refused/frame.png" "${WORK}/saved/frame.png"
                RESULT_VARIABLE differs)
if(NOT differs)
  message(FATAL_ERROR "the failed save shows the map, as a save that was written does")
endif()

# Read-only, the slot saved before, overwritten after the question: the old save stays.
run(kept saved "${WORK}/over.txt" read-only)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/kept/data/game.0" "${WORK}/saved/data/game.0"
                RESULT_VARIABLE changed)
if(changed)
  message(FATAL_ERROR "the failed save over slot 0 changed the old save")
endif()
expect_refused(kept 0)

# Read-only, the question open over slot 0, the empty slot 1, then yes: slot 1's save fails and the
# question goes with it, so the yes after it does nothing; the screen is the one the failed yes
# over slot 0 left, heading, slots and all, and no question on it.
run(dropped saved "${WORK}/over_empty.txt" read-only)
if(EXISTS "${WORK}/dropped/data/game.1")
  message(FATAL_ERROR "the read-only folder holds a save in slot 1")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/dropped/data/game.0" "${WORK}/saved/data/game.0"
                RESULT_VARIABLE changed)
if(changed)
  message(FATAL_ERROR "the yes after the failed save into slot 1 changed slot 0's save")
endif()
expect_refused(dropped 1)
if(err MATCHES "data.game\\.0")
  message(FATAL_ERROR "the yes after the failed save into slot 1 still tried slot 0:\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/dropped/frame.png" "${WORK}/kept/frame.png"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "after the failed save into slot 1 and yes, the screen differs from the failed save "
                      "over slot 0: ${WORK}/dropped/frame.png, ${WORK}/kept/frame.png")
endif()

execute_process(COMMAND chmod -R u+w "${WORK}")
