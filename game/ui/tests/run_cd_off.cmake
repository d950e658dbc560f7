# With CD music off in the settings file, the front end makes no sound of its own: headless on a
# fresh demo install, the sound capture is silent from the end of the intro movie until the first
# scripted click (the main menu's options button, frame 302), which is heard within 100 ms of its
# frame. That click has its own sound, so a second click follows a second later: volume tick 8 of
# the options screen (frame 352). The capture must be silent again in the 100 ms before the tick's
# frame (the options click has faded) and hold the tick's click within 100 ms of its frame. The
# run is cut 6 frames after the tick; a headless frame is 20 ms of virtual time, so the tick's
# frame lies 120 ms before the capture's end, and the options click's frame 50 frames earlier.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
# Mode 7, level movies on, edge scroll on, the fixed 0x28, CD music off, volume step 5, fog,
# world and model lighting on, CR LF.
file(WRITE "${WORK}/data/if_op.dat" "'!!( %!!!\r\n")
file(SIZE "${WORK}/data/if_op.dat" size)
if(NOT size EQUAL 11)
  message(FATAL_ERROR "the settings file has ${size} bytes")
endif()
# Pointer moves are relative; it starts at (320, 240). Options (290, 410); tick 8 (445, 92).
file(WRITE "${WORK}/click.txt"
  "300 mouse move -30 170\n302 mouse down 0\n303 mouse up 0\n"
  "350 mouse move 155 -318\n352 mouse down 0\n353 mouse up 0\n")
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_INPUT} "${WORK}/click.txt")
set(ENV{PLATFORM_FRAMES} 358)
set(ENV{PLATFORM_AUDIO_OUT} "${WORK}/capture.wav")
unset(ENV{PLATFORM_SCREENSHOT})
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}")
endif()

# 44100 Hz, 16-bit stereo: 176400 bytes a second after the 44-byte header; 100 ms is 17640 bytes.
file(SIZE "${WORK}/capture.wav" wavBytes)
math(EXPR pcmBytes "${wavBytes} - 44")
math(EXPR tickAt "${pcmBytes} - 6 * 3528")
math(EXPR clickAt "${tickAt} - 50 * 3528")
if(clickAt LESS 705600)
  message(FATAL_ERROR "the capture is too short: ${wavBytes} bytes")
endif()
function(heard offset length out)
  math(EXPR at "44 + ${offset}")
  file(READ "${WORK}/capture.wav" chunk OFFSET ${at} LIMIT ${length} HEX)
  string(REGEX MATCH "[1-9a-f]" nonzero "${chunk}")
  if(nonzero)
    set(${out} 1 PARENT_SCOPE)
  else()
    set(${out} 0 PARENT_SCOPE)
  endif()
endfunction()
# The last 100 ms stretch with sound before the click's frame: the end of the intro movie.
set(lastSound -1)
set(offset 0)
while(offset LESS clickAt)
  math(EXPR left "${clickAt} - ${offset}")
  set(length 17640)
  if(left LESS length)
    set(length ${left})
  endif()
  heard(${offset} ${length} any)
  if(any)
    set(lastSound ${offset})
  endif()
  math(EXPR offset "${offset} + ${length}")
endwhile()
if(lastSound EQUAL -1)
  message(FATAL_ERROR "the intro movie made no sound: nothing to measure from")
endif()
math(EXPR silentBytes "${clickAt} - ${lastSound} - 17640")
if(silentBytes LESS 529200)
  message(FATAL_ERROR "a sound ${silentBytes} bytes before the click: the menu is not silent for 3 s")
endif()
heard(${clickAt} 17640 click)
if(NOT click)
  message(FATAL_ERROR "the options click is not heard within 100 ms of its frame")
endif()
math(EXPR beforeTick "${tickAt} - 17640")
heard(${beforeTick} 17640 early)
if(early)
  message(FATAL_ERROR "a sound in the 100 ms before the volume tick's frame")
endif()
heard(${tickAt} 17640 tick)
if(NOT tick)
  message(FATAL_ERROR "the volume tick's click is not heard within 100 ms of its frame")
endif()
