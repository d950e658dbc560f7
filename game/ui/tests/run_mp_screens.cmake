# Runs the game headless in a fresh demo install through the network screens with no other
# machine: the main menu's multiplayer button, host, the level stepper three times, the frag
# stepper twice, traps, leave; join, the staging screen, back. The default connection is the
# listed IPX one, which the platform cannot use, so no session is made and none is browsed. Each
# run ends at a fixed frame, and its last frame must equal the golden picture of that moment: the
# set-up screen, the staging screen, and the multiplayer menu after the way back. Every run must
# end with code 0.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DGOLDEN_DIR=directory
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
file(COPY_FILE "${WORK}/registry.ini" "${WORK}/registry.base")
# Pointer moves are relative; it starts at (320, 240). Multiplayer and then host (290, 360);
# level up (610, 40); frag up (610, 65); traps (410, 115); leave (200, 460); join (290, 410);
# the staging screen's leave (200, 460).
file(WRITE "${WORK}/mp.txt"
  "300 mouse move -30 120\n302 mouse down 0\n303 mouse up 0\n"
  "312 mouse down 0\n313 mouse up 0\n"
  "320 mouse move 320 -320\n322 mouse down 0\n323 mouse up 0\n"
  "326 mouse down 0\n327 mouse up 0\n330 mouse down 0\n331 mouse up 0\n"
  "340 mouse move 0 25\n342 mouse down 0\n343 mouse up 0\n346 mouse down 0\n347 mouse up 0\n"
  "350 mouse move -200 50\n352 mouse down 0\n353 mouse up 0\n"
  "390 mouse move -210 345\n392 mouse down 0\n393 mouse up 0\n"
  "400 mouse move 90 -50\n402 mouse down 0\n403 mouse up 0\n"
  "1020 mouse move -90 50\n1022 mouse down 0\n1023 mouse up 0\n")
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_INPUT} "${WORK}/mp.txt")
unset(ENV{PLATFORM_AUDIO_OUT})
foreach(run "380;mp_run_setup" "450;mp_run_staging" "1100;mp_run_menu")
  list(GET run 0 frames)
  list(GET run 1 name)
  file(COPY_FILE "${WORK}/registry.base" "${WORK}/registry.ini")
  set(ENV{PLATFORM_FRAMES} ${frames})
  set(ENV{PLATFORM_SCREENSHOT} "${WORK}/${name}.png")
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ghoulden exited with ${rc} in the run to frame ${frames}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${name}.png" "${GOLDEN_DIR}/${name}.png"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the frame ${WORK}/${name}.png differs from ${GOLDEN_DIR}/${name}.png")
  endif()
endforeach()
