# A level of a fresh demo install loads through the game's level load and runs 600 headless
# frames without a fatal error (worldsim install; LEVEL 0 to 16); or (LEVEL missing_map), with the
# level-0 map taken out of the maps archive, the game itself on the demo's input script stops with
# the missing map's fatal message. Each is a test of its own: all seventeen levels and the missing
# map in one took minutes under the sanitizers on a loaded machine.
# Arguments: -DWORLDSIM=program -DGHOULDEN=program -DDATAKIT=program -DMUFTOOL=program -DWORK=directory
#            -DLEVEL=0..16|missing_map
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

if(NOT LEVEL STREQUAL "missing_map")
  execute_process(COMMAND "${WORLDSIM}" install "${install}" --level ${LEVEL} --frames 600
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "level ${LEVEL} ran 600 frames" OR out MATCHES "FATAL")
    message(FATAL_ERROR "level ${LEVEL} did not run (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
  return()
endif()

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
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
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
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}${err}" "FATAL ERROR: Unable to open map file: graphics\\maps\\grav20-3.zlm (${install}/maps.muf: No such file or directory; graphics/maps/grav20-3.zlm: No such file or directory)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the missing archive is not named (${rc}):\n${out}\n${err}")
endif()
