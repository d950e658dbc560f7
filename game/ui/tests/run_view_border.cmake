# The area around a smaller 3D view, headless on a fresh demo install: main menu, single player,
# the graveyard, a key on the loading page, then "-" twice (the view shrinks to 160 x 120 in the
# middle of the screen, so the border reaches from the radar down to the panel). Nothing but the
# interface draws there, and what it leaves stays in both flipped buffers until the border is
# cleared again. Each case then opens and closes something over the border, or moves the pointer
# across the panel, the border and the radar, and ends with the pointer resting in the view; its
# last frame's border rectangles (and, for the pointer's trail, the panel's lower part and the
# radar) must equal those of a run cut at the same frame in which nothing was opened and the
# pointer never moved.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DPNG_RECTS=program
include(${CMAKE_CURRENT_LIST_DIR}/scripted_run.cmake)
scripted_pristine()
set(cut 530)

# Pointer moves are relative; the level puts the pointer at the centre (320, 240).
set(prefix
  "300 mouse move -220 70\n302 mouse down 0\n303 mouse up 0\n"
  "310 mouse move 348 -134\n312 mouse down 0\n313 mouse up 0\n"
  "320 mouse move 142 264\n322 mouse down 0\n323 mouse up 0\n"
  "400 key down 57\n402 key up 57\n"
  "410 key down 12\n412 key up 12\n414 key down 12\n416 key up 12\n")

# The pointer's trail: from the view down through the left border to the panel's lower rows, along
# them to the right in steps of 30, up through the right border to the radar, across it, and back
# into the view.
set(trail "")
function(add_steps first count dx dy)
  foreach(i RANGE 1 ${count})
    math(EXPR f "${first} + (${i} - 1) * 2")
    string(APPEND trail "${f} mouse move ${dx} ${dy}\n")
  endforeach()
  set(trail "${trail}" PARENT_SCOPE)
endfunction()
add_steps(430 10 -22 22)
add_steps(450 14 30 0)
add_steps(478 10 3 -40)
add_steps(498 5 14 0)
string(APPEND trail "508 mouse move -300 180\n")

# Case: name, the script after the prefix, and the rectangles compared (name x y w h). The border
# is left of the view (up to x 239), right of it (from x 400, below the radar) and under it down
# to the panel; the panel's top rows are keyed, so the border shows through them.
set(left "left 0 128 240 280")
set(right "right 400 150 240 258")
set(under "under 240 300 160 108")
set(band "band 0 408 640 17")
set(panel "panel 0 425 640 55")
set(radar "radar 480 0 160 146")
set(cases
  # The hover label of the first face (the pointer rests on it), closed when the pointer moves on.
  "label|430 mouse move -300 204\n450 mouse move 300 -204\n|${left} ${under} ${band}"
  # The radar's click opens the full-screen map, a key ends it.
  "map|430 mouse move 265 -183\n432 mouse down 0\n433 mouse up 0\n445 key down 57\n447 key up 57\n450 mouse move -265 183\n|${left} ${right} ${under} ${band}"
  # The first member's object box, closed by a click on the view.
  "box|430 mouse move -234 202\n432 mouse down 0\n433 mouse up 0\n445 mouse move 234 -202\n447 mouse down 0\n448 mouse up 0\n|${left} ${under} ${band}"
  # The first member's object box, then the fourth member's object button: its box opens on the
  # right, and the first one's is gone from the left.
  "button|430 mouse move -234 202\n432 mouse down 0\n433 mouse up 0\n445 mouse move 469 0\n447 mouse down 0\n448 mouse up 0\n455 mouse move -235 -202\n|${left} ${under}"
  # The pointer's trail over the border and the panel.
  "trail|${trail}|${left} ${right} ${under} ${band} ${panel} ${radar}")

# Runs the prefix and `script` in a fresh copy of the install, cut at the common frame; the last
# frame goes to WORK/name/frame.png.
function(run name script)
  scripted_run(${name} "${prefix}${script}")
endfunction()

# The untouched run's rectangles become the pictures every case is compared with.
run(still "")
file(MAKE_DIRECTORY "${WORK}/still-rects")
separate_arguments(all UNIX_COMMAND "${left} ${right} ${under} ${band} ${panel} ${radar}")
execute_process(COMMAND "${PNG_RECTS}" "${WORK}/still/frame.png" "${WORK}/still-rects" still --update ${all}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the untouched run's rectangles could not be kept")
endif()

set(failed "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 script)
  list(GET parts 2 rects)
  run(${name} "${script}")
  separate_arguments(rects UNIX_COMMAND "${rects}")
  execute_process(COMMAND "${PNG_RECTS}" "${WORK}/${name}/frame.png" "${WORK}/still-rects" still ${rects}
                  RESULT_VARIABLE differs)
  if(differs)
    list(APPEND failed ${name})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "left over around the view or on the panel: ${failed} (see above)")
endif()
