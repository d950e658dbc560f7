# A level left alone until the team dies, with the short frames of a fast window (the input
# script's "step 4"): the zombies kill the members one by one, and a dead member's character goes
# away after 1800 frames at no health, which at 4 ms a frame comes before its corpse has risen.
# The game must carry on through the lost level's fade to the failed page (its golden picture is
# the level flow's) and exit with code 0 at the end of the run.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DGOLDEN=png
# -DLIMIT=seconds the game may take
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_FRAMES} 16000)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
set(ENV{PLATFORM_SCREENSHOT} "${WORK}/last.png")
set(ENV{PLATFORM_INPUT} "${INPUT}")
unset(ENV{PLATFORM_AUDIO_OUT})
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${LIMIT})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/last.png" "${GOLDEN}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the last frame ${WORK}/last.png is not the failed page ${GOLDEN}")
endif()
