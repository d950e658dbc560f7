# A level played headless to its end page: a fresh demo install run for FRAMES frames of the virtual
# clock with an input script, after which the game must exit with code 0 and its last frame must
# equal the golden picture of the page the level must end on (the cleared or the failed page: a
# level that ended the other way shows the other page, a level still going shows the level).
# Used for the graveyard played to its cleared page by the README's keys and clicks, and for a
# level left alone with a fast window's short frames until the team dies (the failed page); the
# comments at the top of each input script say what it plays.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DGOLDEN=png
# -DPAGE=the page's name for messages -DFRAMES=frames to run -DRUN_FRAMES=run_frames
# -DSTAND=seconds without a new frame after which the game is ended (it stands)
# [-DUPDATE=1: write the golden]
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_FRAMES} ${FRAMES})
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_SCREENSHOT} "${WORK}/last.png")
set(ENV{PLATFORM_INPUT} "${INPUT}")
unset(ENV{PLATFORM_AUDIO_OUT})
# The game runs for as long as it presents frames (run_frames), however slow the machine.
execute_process(COMMAND "${RUN_FRAMES}" "${WORK}/frames.txt" ${STAND} "${GHOULDEN}" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc} (waited for it to end after its ${FRAMES} frames)\n${out}\n${err}")
endif()
if(UPDATE)
  file(COPY_FILE "${WORK}/last.png" "${GOLDEN}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/last.png" "${GOLDEN}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the last frame ${WORK}/last.png is not the ${PAGE} page ${GOLDEN}")
endif()
