# The demo enters a level: a fresh demo install (CD music off in its options file) played headless
# for 600 frames with the install's demo-input.txt (single player, a location and start on the level
# map, a key on the loading page, then direct-control keys and orders in the level).
# The game must exit with code 0, its last frame must equal the golden picture of the level, and the
# sound of its last 4 seconds must not be silence (the level's ambience, footsteps, zombies).
# With CD music off the main menu is silent until the first click, which is heard.
# Arguments: -DGHOULDEN=program -DDATAKIT=program (ghoulden-datakit or demo-install: DATAKIT DIR writes a demo install) -DWORK=directory -DGOLDEN=png
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_FRAMES} 600)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_SCREENSHOT} "${WORK}/demo.png")
set(ENV{PLATFORM_AUDIO_OUT} "${WORK}/demo.wav")
set(ENV{PLATFORM_INPUT} "${WORK}/demo-input.txt")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/demo.png" "${GOLDEN}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the last frame ${WORK}/demo.png differs from ${GOLDEN}")
endif()

# The capture is a 44100 Hz 16-bit stereo WAV: its last 4 s are the last 705600 bytes.
file(SIZE "${WORK}/demo.wav" wavBytes)
set(tailBytes 705600)
if(wavBytes LESS 750000)
  message(FATAL_ERROR "the sound capture ${WORK}/demo.wav is shorter than 4 s (${wavBytes} bytes)")
endif()
math(EXPR tailStart "${wavBytes} - ${tailBytes}")
file(READ "${WORK}/demo.wav" tail OFFSET ${tailStart} LIMIT ${tailBytes} HEX)
string(REGEX MATCH "[1-9a-f]" heard "${tail}")
if(NOT heard)
  message(FATAL_ERROR "the last 4 s of ${WORK}/demo.wav are silent")
endif()

# With CD music off the main menu is silent: after the intro movie nothing sounds until the first
# click (frame 302 of the tour), and the click is heard. The same tour cut at frame 302 gives the
# capture's length at the click's frame (the header is 44 bytes; 176400 bytes a second).
set(cut "${WORK}-click")
file(REMOVE_RECURSE "${cut}")
unset(ENV{PLATFORM_AUDIO_OUT})  # the kit's own process would write an empty capture over demo.wav
execute_process(COMMAND "${DATAKIT}" "${cut}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${cut} failed: ${rc}")
endif()
set(ENV{PLATFORM_FRAMES} 302)
set(ENV{PLATFORM_REGISTRY} "${cut}/registry.ini")
set(ENV{PLATFORM_SCREENSHOT} "${cut}/click.png")
set(ENV{PLATFORM_AUDIO_OUT} "${cut}/click.wav")
set(ENV{PLATFORM_INPUT} "${cut}/demo-input.txt")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${cut}" RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden cut at the first click exited with ${rc}")
endif()
file(SIZE "${cut}/click.wav" clickAt)
set(menuBytes 705600)  # the last 4 s before the click (the intro movie takes the first 3.4 s)
math(EXPR menuStart "${clickAt} - ${menuBytes}")
if(menuStart LESS 44)
  message(FATAL_ERROR "the tour reaches its first click after less than 4 s")
endif()
file(READ "${WORK}/demo.wav" menu OFFSET ${menuStart} LIMIT ${menuBytes} HEX)
string(REGEX MATCH "[1-9a-f]" heard "${menu}")
if(heard)
  message(FATAL_ERROR "with CD music off the main menu of ${WORK}/demo.wav sounds before the first click")
endif()
file(READ "${WORK}/demo.wav" click OFFSET ${clickAt} LIMIT 52920 HEX)  # 0.3 s from the click's frame
string(REGEX MATCH "[1-9a-f]" heard "${click}")
if(NOT heard)
  message(FATAL_ERROR "the first click of ${WORK}/demo.wav is not heard")
endif()
