# Unity builds (option UNITY): each target's C++ sources compiled in batches of UNITY_BATCH, one
# compiler run per batch.
#
# The batch files are written here rather than by CMake's own UNITY_BUILD, whose batches include
# every source by its absolute path: two clones of the tree in different folders would then compile
# different batch files, and the compiler cache (which hashes a batch's text) could never answer
# one clone's batch from the other's. These batches include each source by its path in the source
# tree (#include "game/common/calltrace.cpp"), with the top of the source tree on the batch's
# include path (no include in the tree resolves against it, so nothing else changes), and the cache
# rewrites that include path relative to the build folder: a batch compiles to the same text in
# every clone.
#
# A batch lands in <build>/unity/<target>/batch-<n>.cpp and is rewritten only when its text changes,
# so a reconfigure recompiles nothing. Sources that stay out of batches and compile on their own, as
# with CMake's unity builds: sources outside the source tree (generated ones), sources with their
# own compile flags, definitions or include folders, and those marked SKIP_UNITY_BUILD_INCLUSION.
#
# File-local names that two sources of one target both define: for the names listed below every
# source of the target gets its own copy of the name instead. The batch defines the name, before
# each source, as a macro that appends the source's index in its target (`kKrModule` becomes
# `kKrModule_u12`), and drops it after the source. A file compiled on its own, as in the plain build,
# is untouched. A name that a shared header also declares must not be listed (a source that used the
# header's one would then fail to compile, loudly).
#
# Sources that compile on their own even in a unity build, because a name they define clashes with
# one that a shared header declares (so it cannot be made file-local as above):
#   lobbex/tests/gulp_test.cpp   its own Hex() beside the test helpers' kx::Hex
#   game/ui/img_ingame.cpp       its own Load() beside img.cpp's (the name is also a texture method)
set(GX_UNITY_ALONE
  "lobbex_tests: lobbex/tests/gulp_test.cpp"
  "ghoulden_core: game/ui/img_ingame.cpp"
)

# Targets that stay one file per compile: static libraries whose members programs take one by one
# (a batch would be one member, and would pull in what the program never needed), and sources split
# on purpose so that their compiles run side by side and none is long alone.
#   game_testsupport   worldsim takes its seams, not the GoogleTest-using loopback hub
#   platform_raster    the rasteriser's row routines, one unit per routine set and target depth
set(GX_UNITY_OFF
  game_testsupport
  platform_raster
)

# A source added later that clashes in a batch shows as a redefinition error in the unity build;
# add the name to its target's line here.
set(GX_UNITY_FILE_LOCAL
  "platform: S M R"
  "platform_tests: Key Listed Proc Seen"
  "datakit: kRate Fill"
  "lobbex_objs: kKrModule Tag kStatusExists kChains kProtocolOptions kServiceKey State PutLe32"
  "lobbex_tests: Key Listener Stat TestTick Record"
  "vidvex_tests: Avg Screen kMarker"
  "sonvex_objects: le16"
  "sonvex_tests: kBuffer kStream"
  "ghoulden_core: NET_FreeText NET_SlotInRange kTwoPi PlanDistance kHalfPi kTargetHeight kZombieGameType kHeaderBytes Corner Cross Dot IsDigit IsSpace Sub UnitFrom AiOf kFirstSlot kLastSlot Multiplayer OnClient Broadcast kActionStand kActionPlayerIdle Add ReadMaterial ReadTexture ReadObject ReadExtension ReadLight ReadSurface DropItem NetworkGame MarkWindows kPi"
  "game_engine_tests: Origin kPi"
  "game_world_tests: kAxe kPi Matching kPistol kColt kM16 kColtAmmo kGrenade"
  "game_ui_tests: IsHost kTransport"
  "game_net_tests: Delivery Record"
  "game_app_tests: Calls Concat"
  "krpeer: kGuardSeconds"
  "krpeer_tests: To"
  "nettool_tests: kServer"
)

# Every library and program target defined in DIR and the folders below it, into OUT.
function(gx_unity_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    gx_unity_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether SOURCE (absolute) of TARGET may join a batch, into OUT.
function(gx_unity_batchable target source out)
  set(${out} OFF PARENT_SCOPE)
  if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
  if(rel MATCHES "^\\.\\./" OR source MATCHES "^${CMAKE_BINARY_DIR}/")
    return()
  endif()
  foreach(prop SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED COMPILE_OPTIONS
      COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${prop})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} ON PARENT_SCOPE)
endfunction()

# Writes FILE with TEXT unless it already holds exactly that text.
function(gx_unity_write file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

# Replaces TARGET's batchable sources with batch files; NAMES are its file-local names.
function(gx_unity_target target)
  cmake_parse_arguments(U "" "" "NAMES" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  if(NOT sources)
    return()
  endif()
  set(kept)
  set(batched)
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      list(APPEND kept ${source})
      continue()
    endif()
    get_filename_component(abs ${source} ABSOLUTE BASE_DIR ${dir})
    gx_unity_batchable(${target} ${abs} ok)
    if(ok)
      list(APPEND batched ${abs})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()

  set(head "")
  set(before "")
  set(after "")
  if(U_NAMES)
    set(head "#define GX_UNITY_LOCAL2(name, id) name##_##id\n#define GX_UNITY_LOCAL(name, id) GX_UNITY_LOCAL2(name, id)\n")
    foreach(name ${U_NAMES})
      string(APPEND before "#define ${name} GX_UNITY_LOCAL(${name}, GX_UNITY_ID)\n")
      string(APPEND after "#undef ${name}\n")
    endforeach()
  endif()

  set(batches)
  set(index 0)
  set(text "")
  set(in_batch 0)
  foreach(abs ${batched})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    if(U_NAMES)
      string(APPEND text "#define GX_UNITY_ID u${index}\n${before}#include \"${rel}\"\n${after}#undef GX_UNITY_ID\n")
    else()
      string(APPEND text "#include \"${rel}\"\n")
    endif()
    math(EXPR index "${index} + 1")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL UNITY_BATCH OR index EQUAL count)
      list(LENGTH batches n)
      set(file ${CMAKE_BINARY_DIR}/unity/${target}/batch-${n}.cpp)
      gx_unity_write(${file} "/* ${target}: sources compiled together (cmake/unity.cmake) */\n${head}${text}")
      list(APPEND batches ${file})
      set(text "")
      set(in_batch 0)
    endif()
  endforeach()
  set_source_files_properties(${batches} TARGET_DIRECTORY ${target}
    PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
endfunction()

function(gx_unity_apply)
  foreach(line ${GX_UNITY_ALONE})
    string(REGEX MATCH "^([^:]+): (.*)$" _ "${line}")
    if(TARGET ${CMAKE_MATCH_1})
      set_source_files_properties(${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_2} TARGET_DIRECTORY ${CMAKE_MATCH_1}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  gx_unity_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    if(target IN_LIST GX_UNITY_OFF)
      continue()
    endif()
    set(names)
    foreach(line ${GX_UNITY_FILE_LOCAL})
      if(line MATCHES "^${target}: (.*)$")
        separate_arguments(names UNIX_COMMAND "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    gx_unity_target(${target} NAMES ${names})
  endforeach()
endfunction()
