# Shared by the scripted runs that compare frames of several runs of one demo install.
# scripted_pristine(): a fresh demo install in WORK/pristine (written by DATAKIT); the runs are
# headless and capture no sound.
macro(scripted_pristine)
  file(REMOVE_RECURSE "${WORK}")
  execute_process(COMMAND "${DATAKIT}" "${WORK}/pristine" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${DATAKIT} ${WORK}/pristine failed: ${rc}")
  endif()
  set(ENV{PLATFORM_BACKEND} headless)
  unset(ENV{PLATFORM_AUDIO_OUT})
endmacro()

# One run of the game, headless, in a fresh copy of WORK/pristine.
# scripted_run(name text): writes text (a list of input-script pieces, joined) as the run's input
# script and runs GHOULDEN in WORK/name cut at `cut` frames; the last frame goes to
# WORK/name/frame.png. A run that does not exit with code 0 ends the test.
function(scripted_run name text)
  file(REMOVE_RECURSE "${WORK}/${name}")
  file(COPY "${WORK}/pristine/" DESTINATION "${WORK}/${name}")
  string(REPLACE ";" "" text "${text}")
  file(WRITE "${WORK}/${name}/input.txt" "${text}")
  set(ENV{PLATFORM_REGISTRY} "${WORK}/${name}/registry.ini")
  set(ENV{PLATFORM_INPUT} "${WORK}/${name}/input.txt")
  set(ENV{PLATFORM_FRAMES} ${cut})
  set(ENV{PLATFORM_SCREENSHOT} "${WORK}/${name}/frame.png")
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}/${name}" RESULT_VARIABLE rc TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ghoulden (${name}) exited with ${rc}")
  endif()
endfunction()
