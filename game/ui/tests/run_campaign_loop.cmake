# The single-player campaign loop, headless on a fresh demo install: main menu, single player, the
# graveyard, the win chord in the level, the completed page, the team status screen (its frame
# compared with a golden picture), continue, the save screen saving into the empty slot 0 with no
# question, the map. A second run loads slot 0 from the map and must show the very same map
# picture (the progress saved); without the load the map differs. A third run saves over slot 0
# and answers no: the file stays byte for byte as it was.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DGOLDEN_DIR=dir
#            [-DUPDATE=1: write the golden instead of comparing]
include(${CMAKE_CURRENT_LIST_DIR}/scripted_run.cmake)
scripted_pristine()

# Runs the program in a copy of `from` named `name`, with a script, cut after `frames` frames; the
# last frame goes to name/frame.png.
function(run name from script frames)
  file(REMOVE_RECURSE "${WORK}/${name}")
  file(COPY "${WORK}/${from}/" DESTINATION "${WORK}/${name}")
  file(REMOVE "${WORK}/${name}/frame.png")
  set(ENV{PLATFORM_REGISTRY} "${WORK}/${name}/registry.ini")
  set(ENV{PLATFORM_INPUT} "${script}")
  set(ENV{PLATFORM_FRAMES} ${frames})
  set(ENV{PLATFORM_SCREENSHOT} "${WORK}/${name}/frame.png")
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}/${name}" RESULT_VARIABLE rc TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ghoulden (${name}, ${frames} frames) exited with ${rc}")
  endif()
endfunction()

function(expect_same a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${what}: ${a} differs from ${b}")
  endif()
endfunction()

# The team status screen after the win, cut before continue. The graveyard's team (49, 46, 42)
# played; its four humans stood at their markers all level and are its survivors: 14 joins 49 in
# the squad (both fixed members), 46 and 42 make the first row and the other three survivors (35,
# 34, 33) the second, at x -200, -110 and -20 from the centre.
run(team pristine "${INPUT}" 639)
set(golden "${GOLDEN_DIR}/campaign_team_status.png")
if(UPDATE)
  file(COPY_FILE "${WORK}/team/frame.png" "${golden}")
else()
  expect_same("${WORK}/team/frame.png" "${golden}" "the team status frame")
endif()

# The whole loop: slot 0 is written, the map shows.
run(saved pristine "${INPUT}" 700)
if(NOT EXISTS "${WORK}/saved/data/game.0")
  message(FATAL_ERROR "continue and slot 0 saved nothing")
endif()
file(SIZE "${WORK}/saved/data/game.0" size)
if(NOT size EQUAL 3000)
  message(FATAL_ERROR "data/game.0 has ${size} bytes")
endif()
file(COPY_FILE "${WORK}/saved/frame.png" "${WORK}/map_saved.png")
file(COPY_FILE "${WORK}/saved/data/game.0" "${WORK}/game0_saved")

# Second run: main menu, single player, the map's load button (590, 161), slot 0: the same map.
file(WRITE "${WORK}/load.txt"
  "300 mouse move -220 70\n302 mouse down 0\n303 mouse up 0\n"
  "310 mouse move 490 -149\n312 mouse down 0\n313 mouse up 0\n"
  "320 mouse move -524 -51\n322 mouse down 0\n323 mouse up 0\n")
run(loaded saved "${WORK}/load.txt" 360)
expect_same("${WORK}/loaded/frame.png" "${WORK}/map_saved.png" "the map after loading slot 0")
run(unloaded pristine "${WORK}/load.txt" 360)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/unloaded/frame.png" "${WORK}/map_saved.png"
                RESULT_VARIABLE differs)
if(NOT differs)
  message(FATAL_ERROR "the map without a save shows the saved progress too: the check proves nothing")
endif()

# Third run: after the load, the map's save button (590, 301), slot 0 (occupied: the question),
# no (500, 460). The file is unchanged.
file(READ "${WORK}/load.txt" load)
file(WRITE "${WORK}/over.txt" "${load}"
  "330 mouse move 524 191\n332 mouse down 0\n333 mouse up 0\n"
  "340 mouse move -524 -191\n342 mouse down 0\n343 mouse up 0\n"
  "350 mouse move 434 350\n352 mouse down 0\n353 mouse up 0\n")
run(over saved "${WORK}/over.txt" 400)
expect_same("${WORK}/over/data/game.0" "${WORK}/game0_saved" "slot 0 after answering no")
