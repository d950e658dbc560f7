# Runs the game headless in a demo install whose data.muf is damaged: cut to a few bytes, cut to
# half its size, then replaced by a folder. Each time the game must end at once with a non-zero
# code and "FATAL ERROR: ..." on stderr naming the archive as the file system names it (the
# install folder of the registry, a slash, the file's name): a cut archive was opened and is
# damaged, a folder cannot be opened. Then, with the folder still in place, a good
# copy on the install source (SourcePath\pdata\data.muf) lets the game start and exit with 0.
# A missing data.muf ends the start in the same way; without the default palette or the fallback
# texture the game starts all the same. data.muf unpacked into loose files under the game folder
# starts too and shows the very main menu of the packed install.
# Last, maps.muf without level 0's map: the demo's input script enters the level, the level load
# ends on the fatal-error screen naming the map, and the close that the frame limit posts ends the
# game with code 1, not 0.
# Arguments: -DGHOULDEN=program -DDATAKIT=program (ghoulden-datakit or demo-install: DATAKIT DIR writes a demo install) -DWORK=directory -DMUFTOOL=program
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${DATAKIT}" "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DATAKIT} ${WORK} failed: ${rc}")
endif()
if(NOT EXISTS "${WORK}/data.muf")
  message(FATAL_ERROR "the demo install has no data.muf beside the game")
endif()
set(ENV{PLATFORM_BACKEND} headless)
set(ENV{PLATFORM_FRAMES} 3)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
unset(ENV{PLATFORM_INPUT})
unset(ENV{PLATFORM_SCREENSHOT})

# Runs the game, which must end with a non-zero code and a fatal message matching `pattern`.
function(expect_fatal what pattern)
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                  ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${what}: ghoulden exited with 0")
  endif()
  if(NOT err MATCHES "FATAL ERROR: ${pattern}")
    message(FATAL_ERROR "${what}: no fatal message naming the file:\n${err}")
  endif()
endfunction()

# The install folder as a pattern.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" workPattern "${WORK}")
file(SIZE "${WORK}/data.muf" archiveBytes)
math(EXPR halfArchiveBytes "${archiveBytes} / 2")
file(RENAME "${WORK}/data.muf" "${WORK}/data.good")
foreach(damage cut half folder)
  file(REMOVE_RECURSE "${WORK}/data.muf")
  set(why "")
  if(damage STREQUAL "cut")
    file(WRITE "${WORK}/data.muf" "MUF")
    set(reason "Archive damaged or cut short")
  elseif(damage STREQUAL "half")
    execute_process(COMMAND head -c ${halfArchiveBytes} "${WORK}/data.good" OUTPUT_FILE "${WORK}/data.muf")
    set(reason "Archive damaged or cut short")
  else()
    file(MAKE_DIRECTORY "${WORK}/data.muf")
    set(reason "Unable to open archive")
    set(why " \\(Is a directory\\)")
  endif()
  expect_fatal("${damage} data.muf" "${reason}: ${workPattern}/data\\.muf${why}\n")
endforeach()

# Files the install cannot run without, each missing in turn.
file(REMOVE_RECURSE "${WORK}/data.muf")
expect_fatal("no data.muf" "Unable to open archive: ${workPattern}/data\\.muf \\(No such file or directory\\)\n")
file(RENAME "${WORK}/data.good" "${WORK}/data.muf")

# Without the default palette the game starts on its 3-3-2 palette; without the fallback texture a
# missing texture is made without surfaces.
foreach(optional def_pal.bin deftxtr.bmp)
  file(RENAME "${WORK}/${optional}" "${WORK}/${optional}.good")
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                  ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
  if(NOT rc EQUAL 0 OR err MATCHES "FATAL ERROR")
    message(FATAL_ERROR "no ${optional}: ghoulden exited with ${rc}:\n${err}")
  endif()
  file(RENAME "${WORK}/${optional}.good" "${WORK}/${optional}")
endforeach()

# Writes every entry of an archive as a loose file under tree, by its name in the archive in lower
# case (so that its folders are the ones the install already has on disk).
function(unpack_archive archive tree)
  execute_process(COMMAND "${MUFTOOL}" unpack "${archive}" "${tree}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "muftool unpack ${archive} failed: ${rc}")
  endif()
endfunction()

# data.muf unpacked into the game folder of a copy of the install: the main menu, 320 frames in,
# is the very picture of the packed install's.
set(loose "${WORK}-loose")
file(REMOVE_RECURSE "${loose}")
file(COPY "${WORK}/" DESTINATION "${loose}")
file(READ "${WORK}/registry.ini" registry)
string(REPLACE "${WORK}" "${loose}" registry "${registry}")
file(WRITE "${loose}/registry.ini" "${registry}")
unpack_archive("${loose}/data.muf" "${loose}")
file(REMOVE "${loose}/data.muf")
set(ENV{PLATFORM_FRAMES} 320)
foreach(install packed loose)
  if(install STREQUAL "packed")
    set(dir "${WORK}")
  else()
    set(dir "${loose}")
  endif()
  set(ENV{PLATFORM_REGISTRY} "${dir}/registry.ini")
  set(ENV{PLATFORM_SCREENSHOT} "${WORK}-${install}.png")
  file(REMOVE "${WORK}-${install}.png")
  execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                  ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
  if(NOT rc EQUAL 0 OR err MATCHES "FATAL ERROR")
    message(FATAL_ERROR "${install} install: ghoulden exited with ${rc}:\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}-packed.png" "${WORK}-loose.png"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the unpacked install's main menu (${WORK}-loose.png) differs from the packed "
                      "install's (${WORK}-packed.png)")
endif()
file(REMOVE_RECURSE "${loose}")
set(ENV{PLATFORM_FRAMES} 3)
set(ENV{PLATFORM_REGISTRY} "${WORK}/registry.ini")
unset(ENV{PLATFORM_SCREENSHOT})
file(RENAME "${WORK}/data.muf" "${WORK}/data.good")
file(MAKE_DIRECTORY "${WORK}/data.muf")

file(MAKE_DIRECTORY "${WORK}/pdata")
file(RENAME "${WORK}/data.good" "${WORK}/pdata/data.muf")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "damaged data.muf with a good source copy: ghoulden exited with ${rc}:\n${err}")
endif()

# Level 0's map gone: maps.muf packed again without it.
file(REMOVE_RECURSE "${WORK}/data.muf")
file(RENAME "${WORK}/pdata/data.muf" "${WORK}/data.muf")
set(mapName "graphics\\maps\\grav20-3.zlm")
set(tree "${WORK}/maps-tree")
file(REMOVE_RECURSE "${tree}")
unpack_archive("${WORK}/maps.muf" "${tree}")
string(REPLACE "\\" "/" mapRelative "${mapName}")
if(NOT EXISTS "${tree}/${mapRelative}")
  message(FATAL_ERROR "maps.muf holds no ${mapName}")
endif()
file(REMOVE "${tree}/${mapRelative}")
execute_process(COMMAND "${MUFTOOL}" pack "${WORK}/maps.muf" "${tree}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "muftool pack maps.muf failed: ${rc}")
endif()
set(ENV{PLATFORM_FRAMES} 900)
set(ENV{PLATFORM_INPUT} "${WORK}/demo-input.txt")
execute_process(COMMAND "${GHOULDEN}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 120)
if(NOT err MATCHES "FATAL ERROR: Unable to open map file: graphics.maps.grav20-3\\.zlm")
  message(FATAL_ERROR "damaged map: no fatal message naming the map (exit ${rc}):\n${err}")
endif()
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "damaged map: ghoulden exited with ${rc}, not 1:\n${err}")
endif()
