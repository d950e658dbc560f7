# The graveyard's full-screen location map, headless on a fresh demo install with the input script
# location_map_input.txt: single player, the graveyard, member 1 takes the guns on its left, a
# click on the radar. The run is cut under the map and its last frame checked with png_near: each
# team member's blip (blue) lies on the graveyard's field of the picture where the member stands,
# none is drawn at the picture's lower left corner (where blips of a map that does not reach the
# level's fields pile up), and the picture shows the field (its green floor) and the goal box
# (yellow).
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DPNG_NEAR=program
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_FRAMES} 590)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_SCREENSHOT} "${WORK}/frame.png")
set(ENV{PLATFORM_INPUT} "${INPUT}")
unset(ENV{PLATFORM_AUDIO_OUT})
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}")
endif()
# The map's content (232 x 240) is centred on (320, 200): its left edge at x 204, its bottom row
# at y 319. A world point (x, z) shows at (204 + x / 84, 320 - z / 84), each truncated.
# Cases: name, colour (!: not shown), x, y, half size of the square searched.
set(cases
  # Member 2 stands where it started, (10322, 17708), a zombie's blip drawn over the top of its
  # own; member 3 has walked from (10232, 17858) up the field towards the zombies, near (10164,
  # 18144). Each square reaches only that member's blip (member 1's lies 4 or more pixels away).
  member_2 396DFF 326 112 1
  member_3 396DFF 325 104 1
  # Member 1 walked from (10172, 17708) to the guns' far end, near (9872, 17708).
  member_1 396DFF 321 110 3
  nothing_at_the_corner !396DFF 204 320 8
  # The graveyard's field (9472..11008, 17408..19968) and its goal box (9529..10939, 19102..19868).
  field 739652 330 100 1
  goal FFF339 325 89 0)
execute_process(COMMAND "${PNG_NEAR}" "${WORK}/frame.png" ${cases} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the full-screen map ${WORK}/frame.png does not show the team where it stands (see above)")
endif()
