# The graveyard's location map under the blips, headless on a fresh demo install with an input
# script that plays the level: on the full-screen map (location_map_input.txt: member 1 takes the
# guns on its left, a click on the radar; map_pause_input.txt: the map shown for 20 s while
# member 1 walks, hidden and shown again) and on the small radar (radar_near_wall_input.txt,
# radar_goal_box_input.txt: the ground around member 1's blip). The run is cut after FRAMES frames
# and its last frame checked with png_near against the script's own "# check NAME COLOUR X Y R"
# lines: where the team's blips (blue) lie on the graveyard's field of the picture or must not lie,
# and what the picture shows there (the field's green floor, the goal box's yellow, the walls'
# white, the dark of no ground), so that the level still runs.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DPNG_NEAR=program
# -DFRAMES=frames to run -DRUN_FRAMES=run_frames -DSTAND=seconds without a new frame after which the
# game is ended (it stands)
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_FRAMES} ${FRAMES})
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_SCREENSHOT} "${WORK}/frame.png")
set(ENV{PLATFORM_INPUT} "${INPUT}")
unset(ENV{PLATFORM_AUDIO_OUT})
# The game runs for as long as it presents frames (run_frames), however slow the machine.
execute_process(COMMAND "${RUN_FRAMES}" "${WORK}/frames.txt" ${STAND} "${GHOULDEN}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc} (waited for it to end after its ${FRAMES} frames)")
endif()
# The script's checks: name, colour (!: not shown), x, y, half size of the square searched.
file(STRINGS "${INPUT}" checks REGEX "^# check ")
set(cases)
foreach(check IN LISTS checks)
  string(REGEX REPLACE "^# check +" "" check "${check}")
  separate_arguments(words UNIX_COMMAND "${check}")
  list(APPEND cases ${words})
endforeach()
if(NOT cases)
  message(FATAL_ERROR "${INPUT} has no check lines")
endif()
execute_process(COMMAND "${PNG_NEAR}" "${WORK}/frame.png" ${cases} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the map in ${WORK}/frame.png does not show what ${INPUT} checks (see above)")
endif()
