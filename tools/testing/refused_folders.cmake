# A tool run as a user runs it on folders it must not work in: each is refused with exit 2 and the
# reason on standard error, and the folder is left exactly as it was (the same entries, every file
# with its own text).
#
# check_refused_folders(WORK RUNNER CASE...): each case is "name|files|arguments|reason": the
# folder's files (comma-separated; each file holds its own path), the arguments handed to RUNNER
# and the expected reason (a regular expression). RUNNER is the name of a function called as
# RUNNER(folder arguments...) that runs the tool and sets rc, out and err in its caller's scope.
# What went wrong is appended to `failures` in the caller's scope.
cmake_policy(SET CMP0009 NEW)  # GLOB_RECURSE lists links, never follows them

function(check_refused_folders work runner)
  foreach(c ${ARGN})
    string(REPLACE "|" ";" parts "${c}")
    list(GET parts 0 name)
    list(GET parts 1 files)
    list(GET parts 2 args)
    list(GET parts 3 reason)
    string(REPLACE "," ";" files "${files}")
    separate_arguments(args UNIX_COMMAND "${args}")
    set(dir "${work}/${name}")
    foreach(f ${files})
      file(WRITE "${dir}/${f}" "${f}\n")
    endforeach()
    file(GLOB_RECURSE before LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
    cmake_language(CALL ${runner} "${dir}" ${args})
    if(NOT rc EQUAL 2)
      string(APPEND failures "${name}: exit ${rc}, wanted 2\n${out}${err}\n")
    endif()
    if(NOT err MATCHES "${reason}")
      string(APPEND failures "${name}: no \"${reason}\" in: ${err}\n")
    endif()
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
