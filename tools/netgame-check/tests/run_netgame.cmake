# One netgame-check run in a fresh demo install, or RUNS runs in a row in one install; the check's
# own output is compared with the expected line (EXPECT, a regular expression) and its exit code
# with CODE, for every run.
# Arguments: -DCHECK=netgame-check -DDATAKIT=demo-install -DWORK=directory -DARGS="switches"
#            -DEXPECT=regex -DCODE=0|1 [-DRUNS=n, default 1]
# A run that disagrees, or fails in any other way the game is to blame for, fails the entry at
# once: the game must agree on a busy machine too, and playing it again would hide just that. Only
# a run that could not start for a reason outside the game (netgame-check's exit 3, "not
# started: ...": the test server could not listen, a process could not be started) is played once
# more, in a new install, and the output says so (the first run of an entry only).
file(REMOVE_RECURSE "${WORK}")
separate_arguments(args UNIX_COMMAND "${ARGS}")
if(NOT RUNS)
  set(RUNS 1)
endif()
set(kNotStarted 3)
foreach(try RANGE 1 2)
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
  # Only the first run of the entry: a later run in the same install that cannot start may have
  # been kept from it by an earlier run (its server's port), which is what runs in a row check.
  if(NOT (rc EQUAL kNotStarted AND try EQUAL 1 AND failed EQUAL 1))
    break()
  endif()
  message("netgame-check ${ARGS}: run ${failed} could not start for a reason outside the game (exit ${rc}); "
          "playing the entry once more in a new install\n${err}")
endforeach()
message(FATAL_ERROR "netgame-check ${ARGS}: run ${failed} of ${RUNS}: exit ${rc} (wanted ${CODE}), output not matching "
                    "\"${EXPECT}\"\n${err}")
