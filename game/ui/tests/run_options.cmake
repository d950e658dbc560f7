# Runs the game headless in a fresh demo install through the options screen: the main menu's
# options button, volume tick 5, the fog switch, done, then exit and "yes". The settings files
# must then hold the options line (11 bytes, the volume step 5 as 0x25) and the network lines; a
# second run binds keys and saves the key map; a third reads both files and shows the first
# run's options screen.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
file(REMOVE "${WORK}/data/if_op.dat" "${WORK}/data/if_mpop.dat")
# Pointer moves are relative; it starts at (320, 240). Options (290, 410); tick 5 (415, 92); the
# fog value (390, 317); done (100, 460), which is also over the exit button; "yes" (341, 240).
file(WRITE "${WORK}/options.txt"
  "300 mouse move -30 170\n302 mouse down 0\n303 mouse up 0\n"
  "310 mouse move 125 -318\n312 mouse down 0\n313 mouse up 0\n"
  "320 mouse move -25 225\n322 mouse down 0\n323 mouse up 0\n"
  "330 mouse move -290 143\n332 mouse down 0\n333 mouse up 0\n"
  "340 mouse down 0\n341 mouse up 0\n"
  "350 mouse move 241 -220\n352 mouse down 0\n353 mouse up 0\n")
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_INPUT} "${WORK}/options.txt")
# The same run cut with the pointer on the fog value after both clicks: the options screen as the
# first run set it, for the third run to match.
set(ENV{PLATFORM_FRAMES} 326)
set(ENV{PLATFORM_SCREENSHOT} "${WORK}/options_set.png")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc} in the cut options run")
endif()
file(REMOVE "${WORK}/data/if_op.dat" "${WORK}/data/if_mpop.dat")
set(ENV{PLATFORM_FRAMES} 100000)
unset(ENV{PLATFORM_SCREENSHOT})
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}")
endif()
file(SIZE "${WORK}/data/if_op.dat" size)
if(NOT size EQUAL 11)
  message(FATAL_ERROR "data/if_op.dat has ${size} bytes, not 11")
endif()
# Mode 7, level movies on, edge scroll on, the fixed 0x28, CD music on, volume step 5, fog off,
# world and model lighting on, CR LF.
file(READ "${WORK}/data/if_op.dat" hex HEX)
if(NOT hex STREQUAL "2721212821252021210d0a")
  message(FATAL_ERROR "data/if_op.dat is ${hex}")
endif()
file(READ "${WORK}/data/if_mpop.dat" net HEX)
string(REGEX MATCHALL "0d0a" lines "${net}")
list(LENGTH lines count)
string(FIND "${net}" "506c617965720d0a" name)  # "Player" CR LF
if(NOT name EQUAL 0)
  message(FATAL_ERROR "data/if_mpop.dat does not start with the name line: ${net}")
endif()
if(NOT count EQUAL 9)
  message(FATAL_ERROR "data/if_mpop.dat has ${count} lines: ${net}")
endif()

# A second run: options, keys; CursorLeft to the radar button (which unbinds scroll left), "1"
# and F5 refused on the way; scroll left to "S"; save, back, done, exit, "yes". The key map file
# is then the defaults with those two words changed (word 0 and the final byte as the map held
# them: 0), 165 bytes.
file(WRITE "${WORK}/keys.txt"
  "300 mouse move -30 170\n302 mouse down 0\n303 mouse up 0\n"
  "310 mouse move -80 -243\n312 mouse down 0\n313 mouse up 0\n"
  "320 mouse move -100 13\n322 mouse down 0\n323 mouse up 0\n"
  "330 key down 2\n332 key up 2\n340 key down 63\n342 key up 63\n350 key down 0xCB\n352 key up 0xCB\n"
  "360 mouse move 0 80\n362 mouse down 0\n363 mouse up 0\n"
  "370 key down 31\n372 key up 31\n"
  "380 mouse move 20 -215\n382 mouse down 0\n383 mouse up 0\n"
  "390 mouse move -30 415\n392 mouse down 0\n393 mouse up 0\n"
  "400 mouse down 0\n401 mouse up 0\n"
  "410 mouse down 0\n411 mouse up 0\n"
  "420 mouse move 241 -220\n422 mouse down 0\n423 mouse up 0\n")
set(ENV{PLATFORM_INPUT} "${WORK}/keys.txt")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc} in the key run")
endif()
set(words 0 25 1 17 49 30 31 200 205 208 2 3 4 5 6 7 8 9 10 59 60 61 62 15 28 37 203 24 22 13 12 157
          200 208 203 205 57 29 28 42 56)
set(want "")
foreach(w IN LISTS words)
  math(EXPR lo "${w} & 255" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${lo}" 2 -1 lo)
  string(LENGTH "${lo}" n)
  if(n EQUAL 1)
    set(lo "0${lo}")
  endif()
  string(APPEND want "${lo}000000")
endforeach()
string(APPEND want "00")
string(TOLOWER "${want}" want)
file(READ "${WORK}/data/ifkeymap.dat" keymap HEX)
if(NOT keymap STREQUAL want)
  message(FATAL_ERROR "data/ifkeymap.dat is\n${keymap}\nnot\n${want}")
endif()

# A third run reads both files: its options screen, opened and pointed at as in the first run,
# must be the first run's picture (volume step 5, fog off). Its two clicks on the fog switch
# change nothing; they only repaint the screen as the first run's clicks did.
file(WRITE "${WORK}/reread.txt"
  "300 mouse move -30 170\n302 mouse down 0\n303 mouse up 0\n"
  "320 mouse move 100 -93\n321 mouse down 0\n322 mouse up 0\n323 mouse down 0\n324 mouse up 0\n")
set(ENV{PLATFORM_INPUT} "${WORK}/reread.txt")
set(ENV{PLATFORM_FRAMES} 326)
set(ENV{PLATFORM_SCREENSHOT} "${WORK}/options_read.png")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc} in the third run")
endif()
file(SHA256 "${WORK}/options_set.png" set_sum)
file(SHA256 "${WORK}/options_read.png" read_sum)
if(NOT set_sum STREQUAL read_sum)
  message(FATAL_ERROR "the options screen read back differs: ${WORK}/options_set.png, ${WORK}/options_read.png")
endif()
