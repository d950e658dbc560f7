# The level flow through the menus, headless on a fresh demo install with the input script
# level_flow_input.txt: main menu, single player, a location, start, a key on the loading page; in
# the level F1, a face, an object button, the music and sound buttons, selector bars, the radar
# zoom, M, O, P; Esc and yes; the failed page; the map. The whole run must end with code 0.
# The same script cut at each stop (PLATFORM_FRAMES) gives the frame there: the level map, the
# loading page and the failed page are compared whole with their golden pictures (fixed
# placeholder art); in the level only the windows' rectangles are compared (png_rects), the 3D
# view is left out.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DGOLDEN_DIR=dir
#            -DPNG_RECTS=program [-DUPDATE=1: write the goldens instead of comparing]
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

# Runs the script cut at `frames` and leaves the last frame in ${WORK}-${name}/frame.png.
function(run_stop name frames)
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
endfunction()

# Whole frames: name and the frame count at which the run is cut.
set(stops map 318 loading 390 failed 1110 map_again 1260)
list(LENGTH stops n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET stops ${i} name)
  list(GET stops ${j} frames)
  run_stop(${name} ${frames})
  set(frame "${WORK}-${name}/frame.png")
  set(golden "${GOLDEN_DIR}/level_flow_${name}.png")
  if(UPDATE)
    file(COPY_FILE "${frame}" "${golden}")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${frame}" "${golden}" RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "the ${name} frame ${frame} differs from ${golden}")
    endif()
  endif()
endforeach()

# In-level stops: the frame count and the window rectangles (name x y w h) compared there. The
# panel is compared below its ragged top edge, the object box inside its notched borders, the
# full-screen map over its content (its empty border is drawn with the key).
set(panel "panel 0 425 640 55")
set(inlevel
  "box 450 box 133 237 260 222 ${panel}"
  "music 468 selector 115 382 274 76"
  "sound 497 selector 115 382 274 76"
  "zoom 508 map 204 80 232 240"
  "radar 546 radar 480 0 160 146 ${panel}"
  "confirm 606 confirm 214 201 212 78")
foreach(stop IN LISTS inlevel)
  string(REPLACE " " ";" stop "${stop}")
  list(POP_FRONT stop name frames)
  run_stop(${name} ${frames})
  set(update_flag)
  if(UPDATE)
    set(update_flag --update)
  endif()
  execute_process(COMMAND "${PNG_RECTS}" "${WORK}-${name}/frame.png" "${GOLDEN_DIR}" "level_flow_${name}" ${update_flag} ${stop}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the ${name} stop's windows differ from their golden pictures (see above)")
  endif()
endforeach()

# The whole script: the program ends by itself with code 0.
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_FRAMES} 1500)
unset(ENV{PLATFORM_SCREENSHOT})
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}")
endif()
