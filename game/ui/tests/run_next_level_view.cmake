# The 3D view of the level after one whose view was made smaller, headless on a fresh demo install:
# main menu, single player, the graveyard, a key on the loading page; in the level "-" twice or
# not at all; Esc and yes fail it; a key on the failed page, the map, the graveyard again, a key on
# its loading page. The level after a smaller view starts with the whole view: its frame equals
# the one of the run that never made its view smaller. In that next level "-" makes the view
# smaller and "=" brings the whole view back.
# Each run is cut at the same frame, whose picture goes to WORK/name/frame.png.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory
include(${CMAKE_CURRENT_LIST_DIR}/scripted_run.cmake)
scripted_pristine()
set(cut 1400)

# Pointer moves are relative; each level puts the pointer at the centre (320, 240).
# Main menu: single player (100, 310); level map: the graveyard (448, 176), start (590, 440); Space
# ends the loading page's key wait.
set(enter
  "300 mouse move -220 70\n302 mouse down 0\n303 mouse up 0\n"
  "310 mouse move 348 -134\n312 mouse down 0\n313 mouse up 0\n"
  "320 mouse move 142 264\n322 mouse down 0\n323 mouse up 0\n"
  "400 key down 57\n402 key up 57\n")
# "-" twice in the first level: its view is 160 x 120.
set(shrink "410 key down 12\n412 key up 12\n414 key down 12\n416 key up 12\n")
# Esc opens the confirm window at the centre; yes (341, 240) fails the level. The failed page
# waits for a key; then the map, on which the graveyard (448, 176) and start are clicked again,
# and a key on the loading page.
set(again
  "600 key down 1\n602 key up 1\n"
  "610 mouse move 21 0\n612 mouse down 0\n613 mouse up 0\n"
  "1160 key down 57\n1162 key up 57\n"
  "1280 mouse move 107 -64\n1282 mouse down 0\n1283 mouse up 0\n"
  "1290 mouse move 142 264\n1292 mouse down 0\n1293 mouse up 0\n"
  "1370 key down 57\n1372 key up 57\n")
# Keys in the next level.
set(minus "1380 key down 12\n1382 key up 12\n")
set(equals "1386 key down 13\n1388 key up 13\n")

scripted_run(whole "${enter}${again}")
scripted_run(shrunk "${enter}${shrink}${again}")
scripted_run(shrunk_keys "${enter}${shrink}${again}${minus}${equals}")
scripted_run(shrunk_minus "${enter}${shrink}${again}${minus}")

function(same a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${a}/frame.png" "${WORK}/${b}/frame.png"
                  RESULT_VARIABLE differs)
  if(differs)
    message(SEND_ERROR "${what}: ${WORK}/${a}/frame.png differs from ${WORK}/${b}/frame.png")
  endif()
endfunction()
same(shrunk whole "the level after a smaller view does not start with the whole view")
same(shrunk_keys whole "- then = in the level after a smaller view do not end on the whole view")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/shrunk_minus/frame.png" "${WORK}/whole/frame.png"
                RESULT_VARIABLE differs)
if(NOT differs)
  message(SEND_ERROR "- in the level after a smaller view changes nothing")
endif()
