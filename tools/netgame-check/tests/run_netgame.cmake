# One netgame-check run in a fresh demo install; the check's own output is compared with the
# expected line (EXPECT, a regular expression) and its exit code with CODE.
# Arguments: -DCHECK=netgame-check -DDATAKIT=demo-install -DWORK=directory -DARGS="switches"
#            -DEXPECT=regex -DCODE=0|1
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}/install" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK}/install failed: ${rc}")
endif()
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${CHECK}" ${args} "${WORK}/install" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL "${CODE}" OR NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "netgame-check ${ARGS}: exit ${rc} (wanted ${CODE}), output not matching \"${EXPECT}\"\n${err}")
endif()
