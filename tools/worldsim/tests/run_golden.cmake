# worldsim golden check: runs one scenario and compares its report with the golden trace of the
# same name. A run that differs (or has no golden trace yet) is written beside the golden file as
# NAME.out, so that `diff` shows the change and a reviewed run can replace the golden file.
# -DWORLDSIM=program -DSCENARIO=file.scn -DGOLDEN=folder
if(NOT EXISTS "${SCENARIO}")
  message(FATAL_ERROR "no scenario ${SCENARIO}")
endif()
get_filename_component(name "${SCENARIO}" NAME_WE)
execute_process(COMMAND "${WORLDSIM}" "${SCENARIO}" OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE code)
set(golden "${GOLDEN}/${name}.txt")
set(expected "")
if(EXISTS "${golden}")
  file(READ "${golden}" expected)
endif()
if(NOT code EQUAL 0 OR NOT EXISTS "${golden}" OR NOT report STREQUAL expected)
  file(WRITE "${GOLDEN}/${name}.out" "${report}${errors}")
  message(FATAL_ERROR "${name}: differs from ${golden} (exit ${code}); the run is in ${GOLDEN}/${name}.out")
endif()
file(REMOVE "${GOLDEN}/${name}.out")
message(STATUS "${name}: as golden")
