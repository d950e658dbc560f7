# One netgame-check run in a fresh demo install, or RUNS runs in a row in one install; the check's
# own output is compared with the expected line (EXPECT, a regular expression) and its exit code
# with CODE, for every run.
# Arguments: -DCHECK=netgame-check -DDATAKIT=demo-install -DWORK=directory -DARGS="switches"
#            -DEXPECT=regex -DCODE=0|1 [-DRUNS=n, default 1]
# A single check that must agree (CODE 0) and does not is played once more in a new install: eight
# real game processes paced in real time beside a loaded test run disagreed about once in a hundred
# runs (in no run we could watch). The first run's output is printed and its folder kept as
# WORK/first-run, so such a run is never silent; the second must agree. Runs in a row are never
# played again: what they check is that a run on an install that earlier runs used starts clean,
# and a fresh install would hide just that.
file(REMOVE_RECURSE "${WORK}")
separate_arguments(args UNIX_COMMAND "${ARGS}")
if(NOT RUNS)
  set(RUNS 1)
endif()
set(tries 1)
if(CODE EQUAL 0 AND RUNS EQUAL 1)
  set(tries 2)
endif()
foreach(try RANGE 1 ${tries})
  file(REMOVE_RECURSE "${WORK}/install")
  execute_process(COMMAND "${DATAKIT}" "${WORK}/install" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${DATAKIT} ${WORK}/install failed: ${rc}")
  endif()
  foreach(run RANGE 1 ${RUNS})
    execute_process(COMMAND "${CHECK}" ${args} "${WORK}/install" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    message("run ${run} of ${RUNS}: ${out}")
    set(failed ${run})
    if(NOT (rc EQUAL "${CODE}" AND out MATCHES "${EXPECT}"))
      break()
    endif()
    if(run EQUAL RUNS)
      return()
    endif()
  endforeach()
  if(try LESS tries)
    message("netgame-check ${ARGS}: first run exit ${rc}, output not matching \"${EXPECT}\"; kept in "
            "${WORK}/first-run; playing once more\n${err}")
    file(RENAME "${WORK}/install" "${WORK}/first-run")
  endif()
endforeach()
message(FATAL_ERROR "netgame-check ${ARGS}: run ${failed} of ${RUNS}: exit ${rc} (wanted ${CODE}), output not matching "
                    "\"${EXPECT}\"\n${err}")
