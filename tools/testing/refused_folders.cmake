# A tool run as a user runs it on folders it must not work in: each is refused with exit 2 and the
# reason on standard error, and the folder is left exactly as it was (the same entries, every file
# with its own text). A refusal prints its reason alone; the usage line follows a usage error only.
#
# check_refused_folders(WORK RUNNER CASE...): each case is "name|files|arguments|reason[|usage]":
# the folder's files (comma-separated; each file holds its own path), the arguments handed to
# RUNNER, the expected reason (a regular expression), and "usage" for a usage error (the usage line
# must follow the reason; without it, it must not). RUNNER is the name of a function called as
# RUNNER(folder arguments...) that runs the tool and sets rc, out and err in its caller's scope.
# What went wrong is appended to `failures` in the caller's scope.
cmake_policy(SET CMP0009 NEW)  # GLOB_RECURSE lists links, never follows them
cmake_policy(SET CMP0007 NEW)  # a case's empty last field is a field
cmake_policy(SET CMP0054 NEW)  # a quoted word in if() is that word, never a variable

# Splits case `c` ("field|field|...") into the variables named after it, in order; a field the case
# lacks is "".
function(case_fields c)
  string(REPLACE "|" ";" parts "${c}")
  list(LENGTH parts count)
  set(index 0)
  foreach(var ${ARGN})
    set(field "")
    if(index LESS count)
      list(GET parts ${index} field)
    endif()
    set(${var} "${field}" PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# The run of case `name` (rc, out and err in the caller's scope) ended as a refusal: exit 2 and
# the reason; the usage line follows it for a usage error (`kind` "usage") only.
function(check_refused_run name reason kind)
  if(NOT rc EQUAL 2)
    string(APPEND failures "${name}: exit ${rc}, wanted 2\n${out}${err}\n")
  endif()
  if(NOT err MATCHES "${reason}")
    string(APPEND failures "${name}: no \"${reason}\" in: ${err}\n")
  endif()
  if(kind STREQUAL "usage" AND NOT err MATCHES "\nusage: ")
    string(APPEND failures "${name}: a usage error without the usage line: ${err}\n")
  elseif(NOT kind STREQUAL "usage" AND err MATCHES "usage: ")
    string(APPEND failures "${name}: a refusal followed by the usage line, as for a mistyped command: ${err}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

function(check_refused_folders work runner)
  foreach(c ${ARGN})
    case_fields("${c}" name files args reason error_kind)
    string(REPLACE "," ";" files "${files}")
    separate_arguments(args UNIX_COMMAND "${args}")
    set(dir "${work}/${name}")
    foreach(f ${files})
      file(WRITE "${dir}/${f}" "${f}\n")
    endforeach()
    file(GLOB_RECURSE before LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
    cmake_language(CALL ${runner} "${dir}" ${args})
    check_refused_run("${name}" "${reason}" "${error_kind}")
    file(GLOB_RECURSE after LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
    if(NOT before STREQUAL after)
      string(APPEND failures "${name}: the folder held ${before}, now ${after}\n")
    endif()
    foreach(f ${files})
      set(text "")
      if(EXISTS "${dir}/${f}")
        file(READ "${dir}/${f}" text)
      endif()
      if(NOT text STREQUAL "${f}\n")
        string(APPEND failures "${name}: ${f} was changed or removed\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The entries under `dir`, each with the hash of its contents (a file) or where it leads (a
# link), into `out`.
function(folder_state dir out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  set(state "")
  foreach(e ${entries})
    if(IS_SYMLINK "${dir}/${e}")
      file(READ_SYMLINK "${dir}/${e}" to)
      string(APPEND state "${e} -> ${to}\n")
    elseif(IS_DIRECTORY "${dir}/${e}")
      string(APPEND state "${e}/\n")
    else()
      file(SHA256 "${dir}/${e}" hash)
      string(APPEND state "${e}: ${hash}\n")
    endif()
  endforeach()
  set(${out} "${state}" PARENT_SCOPE)
endfunction()

# A user's change to a tool's folders in the install `dir`; `aside` is a folder of the user's
# outside it. The change is "file:PATH" (a file of the user's at PATH, holding its path),
# "link:PATH" (the file at PATH put aside, and a link to a file of its name in aside/elsewhere in
# its place), "moved:PATH" (the folder at PATH moved to aside/elsewhere, and a link to it left in
# its place), "registry:PATH" (a line added to the registry file at PATH, as a game that writes its
# registry does) or "" (none). undo_folder_change puts a file:, link: or moved: change back, with
# `change_made` as apply_folder_change set it in its caller's scope.
function(apply_folder_change dir aside change)
  string(REGEX MATCH "^([a-z]*):(.*)$" unused "${change}")
  set(kind "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  get_filename_component(leaf "${path}" NAME)
  set(made "${path}")  # what the change adds to the install: the file or its first new folder
  if(kind STREQUAL "file")
    get_filename_component(up "${path}" DIRECTORY)
    while(NOT up STREQUAL "" AND NOT EXISTS "${dir}/${up}")
      set(made "${up}")
      get_filename_component(up "${up}" DIRECTORY)
    endwhile()
    file(WRITE "${dir}/${path}" "${path}\n")
  elseif(kind STREQUAL "link")
    file(WRITE "${aside}/elsewhere/${leaf}" "elsewhere\n")
    file(MAKE_DIRECTORY "${aside}/kept")
    file(RENAME "${dir}/${path}" "${aside}/kept/${leaf}")
    file(CREATE_LINK "${aside}/elsewhere/${leaf}" "${dir}/${path}" SYMBOLIC)
  elseif(kind STREQUAL "moved")
    file(MAKE_DIRECTORY "${aside}/elsewhere")
    file(RENAME "${dir}/${path}" "${aside}/elsewhere/${leaf}")
    file(CREATE_LINK "${aside}/elsewhere/${leaf}" "${dir}/${path}" SYMBOLIC)
  elseif(kind STREQUAL "registry")
    file(APPEND "${dir}/${path}" "; written by the user's game\n")
  endif()
  set(change_made "${made}" PARENT_SCOPE)
endfunction()
function(undo_folder_change dir aside change)
  string(REGEX MATCH "^([a-z]*):(.*)$" unused "${change}")
  set(kind "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  get_filename_component(leaf "${path}" NAME)
  if(kind STREQUAL "file")
    file(REMOVE_RECURSE "${dir}/${change_made}")  # as apply_folder_change left it
  elseif(kind STREQUAL "link")
    file(REMOVE "${dir}/${path}")
    file(RENAME "${aside}/kept/${leaf}" "${dir}/${path}")
  elseif(kind STREQUAL "moved")
    file(REMOVE "${dir}/${path}")
    file(RENAME "${aside}/elsewhere/${leaf}" "${dir}/${path}")
  endif()
endfunction()

# A tool's own player folders p1 and p2, changed by a user, run over again.
#
# check_own_player_folders(WORK MAKER RUNNER CASE...): MAKER(folder) makes a game install holding
# the tool's own folders p1 and p2, as a run of the tool leaves them. Each case is
# "name|change|arguments|reason": the change, the arguments handed to RUNNER (as above),
# and the expected reason. The run must refuse (exit 2, the reason alone, no usage line) and leave
# the install as it was, every file with its text and every link leading where it led; with
# reason "" it must instead run (exit 0) and make p2 anew. The change is one of
# apply_folder_change's, outside the install in WORK/name.
function(check_own_player_folders work maker runner)
  foreach(c ${ARGN})
    case_fields("${c}" name change args reason)
    separate_arguments(args UNIX_COMMAND "${args}")
    set(dir "${work}/${name}/install")
    cmake_language(CALL ${maker} "${dir}")
    if(NOT (rc EQUAL 0 AND IS_DIRECTORY "${dir}/p1" AND IS_DIRECTORY "${dir}/p2"))
      string(APPEND failures "${name}: the install was not made: exit ${rc}\n${out}${err}\n")
      continue()
    endif()
    apply_folder_change("${dir}" "${work}/${name}" "${change}")
    folder_state("${dir}" before)
    cmake_language(CALL ${runner} "${dir}" ${args})
    folder_state("${dir}" after)
    if(reason STREQUAL "")
      if(NOT rc EQUAL 0)
        string(APPEND failures "${name}: a run over the tool's own folders: exit ${rc}\n${out}${err}\n")
      endif()
      set(text "")
      if(EXISTS "${dir}/p2/registry.ini")
        file(READ "${dir}/p2/registry.ini" text)
      endif()
      if(text STREQUAL "" OR text MATCHES "written by the user's game")
        string(APPEND failures "${name}: p2 was not made anew: its registry holds \"${text}\"\n")
      endif()
      continue()
    endif()
    check_refused_run("${name}" "${reason}" "")
    if(NOT after STREQUAL before)
      string(APPEND failures "${name}: the install held\n${before}now\n${after}\n")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A user's changes to the folders that a real run of a tool left in the install DIR, one at a time:
# each is made, the tool run over it must refuse and leave the install as it was (and a file that a
# link of the change leads to as it was), and the change is put back before the next.
#
# check_changes_refused(DIR ASIDE RUNNER CASE...): each case is "name|change|arguments|reason", as
# for check_own_player_folders but for "registry:" and "" (no refusal); ASIDE/name is the user's
# folder outside the install.
function(check_changes_refused dir aside runner)
  foreach(c ${ARGN})
    case_fields("${c}" name change args reason)
    separate_arguments(args UNIX_COMMAND "${args}")
    apply_folder_change("${dir}" "${aside}/${name}" "${change}")
    folder_state("${dir}" before)
    cmake_language(CALL ${runner} "${dir}" ${args})
    folder_state("${dir}" after)
    check_refused_run("${name}" "${reason}" "")
    if(NOT after STREQUAL before)
      string(APPEND failures "${name}: the install held\n${before}now\n${after}\n")
    endif()
    if(change MATCHES "^link:(.*)$")
      get_filename_component(leaf "${CMAKE_MATCH_1}" NAME)
      file(READ "${aside}/${name}/elsewhere/${leaf}" text)
      if(NOT text STREQUAL "elsewhere\n")
        string(APPEND failures "${name}: the file that the link led to now holds \"${text}\"\n")
      endif()
    endif()
    if(failures)
      # The tool worked in the install: the change cannot be put back as it was, and the next
      # case would not see the install the run left.
      message(FATAL_ERROR "${failures}")
    endif()
    undo_folder_change("${dir}" "${aside}/${name}" "${change}")
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
