# The level flow through the menus, headless on a fresh demo install with the input script
# level_flow_input.txt: main menu, single player, a location, start, a key on the loading page; in
# the level F1, M, O, P; Esc and yes; the failed page; the map. The whole run must end with code 0.
# The same script cut at each stop (PLATFORM_FRAMES) gives the frame there, compared exactly with
# its golden picture (the level map, the loading page, the failed page; fixed placeholder art).
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DGOLDEN_DIR=dir
#            [-DUPDATE=1: write the goldens instead of comparing]
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
file(REMOVE_RECURSE "${WORK}-pristine")
file(COPY "${WORK}/" DESTINATION "${WORK}-pristine")
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_INPUT} "${INPUT}")
unset(ENV{PLATFORM_AUDIO_OUT})

# Stops: name and the frame count at which the run is cut.
set(stops map 318 loading 390 failed 1000 map_again 1150)
list(LENGTH stops n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET stops ${i} name)
  list(GET stops ${j} frames)
  set(run "${WORK}-${name}")
  file(REMOVE_RECURSE "${run}")
  file(COPY "${WORK}-pristine/" DESTINATION "${run}")
  set(ENV{PLATFORM_REGISTRY} "${run}/registry.ini")
  set(ENV{PLATFORM_FRAMES} ${frames})
  set(ENV{PLATFORM_SCREENSHOT} "${run}/frame.png")
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${run}" RESULT_VARIABLE rc TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ghoulden cut at ${frames} frames (${name}) exited with ${rc}")
  endif()
  set(golden "${GOLDEN_DIR}/level_flow_${name}.png")
  if(UPDATE)
    file(COPY_FILE "${run}/frame.png" "${golden}")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${run}/frame.png" "${golden}" RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "the ${name} frame ${run}/frame.png differs from ${golden}")
    endif()
  endif()
endforeach()

# The whole script: the program ends by itself with code 0.
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_FRAMES} 1300)
unset(ENV{PLATFORM_SCREENSHOT})
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}")
endif()
