# The quit dialog, headless in a fresh demo install. An input script clicks the main menu's exit
# button and then "yes" in the dialog: the game must end by itself with code 0 long before its
# frame limit. Then the level map's quit and "yes" lead back to the main menu, and single player
# opens the map again with its whole picture.
# Arguments: -DGHOULDEN=program -DDATAKIT=program (ghoulden-datakit or demo-install: DATAKIT DIR writes a demo install) -DWORK=directory
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
file(REMOVE_RECURSE "${WORK}-pristine")
file(COPY "${WORK}/" DESTINATION "${WORK}-pristine")
# The pointer starts at the centre (320, 240); exit is the fourth button (y 440..480), "yes" is
# 21 pixels right of the dialog's centre, which stands at the centre of the screen.
file(WRITE "${WORK}/quit.txt" "300 mouse move -220 220\n302 mouse down 0\n303 mouse up 0\n"
                             "310 mouse move 241 -220\n312 mouse down 0\n313 mouse up 0\n")
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_FRAMES} 100000)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_INPUT} "${WORK}/quit.txt")
unset(ENV{PLATFORM_SCREENSHOT})
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}")
endif()

# The level map's quit: main menu, single player (100, 310); on the map, quit (590, 232) and yes
# (341, 240) in the dialog at the centre: back to the main menu; single player again. The map
# shown the second time is the very picture of the first time (cut as long after the same
# click), with nothing of the main menu left under it.
set(first "300 mouse move -220 70\n302 mouse down 0\n303 mouse up 0\n")
file(WRITE "${WORK}/map_once.txt" "${first}")
file(WRITE "${WORK}/map_twice.txt" "${first}"
                                   "320 mouse move 490 -78\n322 mouse down 0\n323 mouse up 0\n"
                                   "340 mouse move -249 8\n342 mouse down 0\n343 mouse up 0\n"
                                   "360 mouse move -241 70\n362 mouse down 0\n363 mouse up 0\n")
# Runs a copy of the install with a script, cut after `frames` frames; the frame goes to
# ${WORK}-name.png.
function(run_map name script frames)
  set(run "${WORK}-${name}")
  file(REMOVE_RECURSE "${run}")
  file(COPY "${WORK}-pristine/" DESTINATION "${run}")
  set(ENV{PLATFORM_REGISTRY} "${run}/registry.ini")
  set(ENV{PLATFORM_INPUT} "${script}")
  set(ENV{PLATFORM_FRAMES} ${frames})
  set(ENV{PLATFORM_SCREENSHOT} "${WORK}-${name}.png")
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${run}" RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ghoulden (${name}, ${frames} frames) exited with ${rc}")
  endif()
endfunction()
run_map(map_once "${WORK}/map_once.txt" 340)
run_map(map_twice "${WORK}/map_twice.txt" 400)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}-map_once.png" "${WORK}-map_twice.png"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the map reached again after its quit (${WORK}-map_twice.png) differs from the first "
                      "time (${WORK}-map_once.png): the main menu shows under it")
endif()
