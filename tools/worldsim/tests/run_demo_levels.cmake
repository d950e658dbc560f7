# Every level of a fresh demo install loads through the game's level load and runs 600 headless
# frames without a fatal error (worldsim install, one install shared by all 17); then, with the
# level-0 map taken out of the maps archive, the game itself on the demo's input script stops with
# the missing map's fatal message.
# Arguments: -DWORLDSIM=program -DGHOULDEN=program -DDATAKIT=program -DMUFTOOL=program -DWORK=directory
file(REMOVE_RECURSE "${WORK}")
set(install "${WORK}/install")
execute_process(COMMAND "${DATAKIT}" "${install}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghoulden-datakit ${install} failed: ${rc}")
endif()
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_REGISTRY} "${install}/registry.ini")
unset(ENV{PLATFORM_FRAMES})
unset(ENV{PLATFORM_INPUT})
unset(ENV{PLATFORM_SCREENSHOT})
unset(ENV{PLATFORM_AUDIO_OUT})

foreach(level RANGE 0 16)
  execute_process(COMMAND "${WORLDSIM}" install "${install}" --level ${level} --frames 600
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "level ${level} ran 600 frames" OR out MATCHES "FATAL")
    message(FATAL_ERROR "level ${level} did not run (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endforeach()

# The maps archive again, without the graveyard's map.
set(maps "${WORK}/maps")
execute_process(COMMAND "${MUFTOOL}" list "${install}/maps.muf" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "muftool list failed: ${rc}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "\t.*" "" name "${line}")
  if(name STREQUAL "GRAPHICS\\MAPS\\GRAV20-3.ZLM")
    continue()
  endif()
  string(REPLACE "\\" "/" path "${name}")
  get_filename_component(parent "${maps}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  execute_process(COMMAND "${MUFTOOL}" extract "${install}/maps.muf" "${name}" "${maps}/${path}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "muftool extract ${name} failed: ${rc}")
  endif()
endforeach()
file(REMOVE "${install}/maps.muf")
execute_process(COMMAND "${MUFTOOL}" pack "${install}/maps.muf" "${maps}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "muftool pack failed: ${rc}")
endif()

set(ENV{PLATFORM_FRAMES} 600)
set(ENV{PLATFORM_INPUT} "${install}/demo-input.txt")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${install}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(FIND "${out}${err}" "FATAL ERROR: Unable to open map file: graphics\\maps\\grav20-3.zlm" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no fatal message for the missing map (${rc}):\n${out}\n${err}")
endif()
# The message says where the game looked: in no archive, then the loose file of that name.
string(FIND "${out}${err}" "grav20-3.zlm (in no archive; graphics/maps/grav20-3.zlm: No such file or directory)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the missing map's message does not say where it was looked for:\n${out}\n${err}")
endif()

# Without the maps archive at all the game still starts; the level's start names the archive as
# it is on disk and why it did not open.
file(REMOVE "${install}/maps.muf")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${install}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
string(FIND "${out}${err}" "FATAL ERROR: Unable to open map file: graphics\\maps\\grav20-3.zlm (${install}/maps.muf: No such file or directory; graphics/maps/grav20-3.zlm: No such file or directory)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the missing archive is not named (${rc}):\n${out}\n${err}")
endif()
