# The graveyard played to its end by a player who follows the README: a fresh demo install played
# headless with an input script of the README's keys and clicks (no win chord), on the virtual
# clock. The level must be won the game's own way (a team member in the level's goal) and the
# game show its cleared page: the last frame must equal the cleared page's golden picture (a lost
# level shows the failed page, a level still going shows the level), and the game must exit with
# code 0.
# Arguments: -DGHOULDEN=program -DDATAKIT=program -DWORK=directory -DINPUT=script -DGOLDEN=png
# -DFRAMES=frames to run -DLIMIT=seconds the game may take [-DUPDATE=1: write the golden]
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
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${LIMIT})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden exited with ${rc}\n${out}\n${err}")
endif()
if(UPDATE)
  file(COPY_FILE "${WORK}/last.png" "${GOLDEN}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/last.png" "${GOLDEN}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the last frame ${WORK}/last.png is not the cleared page ${GOLDEN}")
endif()
