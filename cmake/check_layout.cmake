# Checks what the library's areas include, and that the stand-in includes
# nothing of the library:
#
#   cmake -DROOT=<source tree> [-DSTAMP=<file>] -P check_layout.cmake
#
# The areas of ROOT/vesk/ stand on floors; an area includes its own files
# and areas on lower floors only.  No public header (anything under vesk/
# but internal/, which is not installed) includes internal/; nothing in
# vesk/ includes the umbrella header vesk/vesk.h, and it includes every
# public header.  The stand-in (ROOT/standin/, or ROOT/tools/standin_*)
# is the library's independent peer: neither it nor a file of the tree it
# includes includes anything of vesk/.  Each broken rule is one line
# naming the file, the include and the rule; then the script fails.  When
# all hold it writes STAMP (the build's proof that the check ran).

cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
  message(FATAL_ERROR "check_layout.cmake: ROOT is needed")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(STAMP)
  file(REMOVE "${STAMP}")
endif()

# area:floor, lowest first
set(FLOORS
  common:0 internal:0 launch:0
  geometry:1 param:1 compress:1
  simparam:2
  world:3
  client:4
  trainer:5 player:5
  results:6
  report:7
  episode:8
  env:9)
foreach(entry ${FLOORS})
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 area)
  list(GET pair 1 floor)
  set(FLOOR_${area} ${floor})
endforeach()

set(VIOLATIONS "")
# violation(file include rule): one broken rule; include empty for the file as a whole
macro(violation file include rule)
  file(RELATIVE_PATH _rel "${ROOT}" "${file}")
  if("${include}" STREQUAL "")
    list(APPEND VIOLATIONS "layout: ${_rel}: ${rule}")
  else()
    list(APPEND VIOLATIONS "layout: ${_rel}: #include ${include}: ${rule}")
  endif()
endmacro()

# INCLUDES_OF(file out_var): the includes of a file, each as <...> or "..."
function(includes_of file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  set(found "")
  foreach(line ${lines})
    string(REGEX MATCH "[<\"][^>\"]+[>\"]" include "${line}")
    list(APPEND found "${include}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# resolve(file include out_var): the file of ROOT an include names, empty
# when it names none (a system or third-party header)
function(resolve file include out)
  string(SUBSTRING "${include}" 1 -1 name)
  string(LENGTH "${name}" length)
  math(EXPR length "${length} - 1")
  string(SUBSTRING "${name}" 0 ${length} name)
  set(path "")
  if(include MATCHES "^\"")
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(candidate "${name}" ABSOLUTE BASE_DIR "${dir}")
    if(EXISTS "${candidate}")
      set(path "${candidate}")
    endif()
  endif()
  if(NOT path AND name MATCHES "^vesk/")
    # <vesk/...> is the library's, whether the file exists or not
    set(path "${ROOT}/${name}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# resolved_includes(file includes_var targets_var): the includes of a file
# that name a file of ROOT (resolve()), and those files, in two lists of
# one length
function(resolved_includes file out_includes out_targets)
  includes_of("${file}" includes)
  set(found "")
  set(targets "")
  foreach(include ${includes})
    resolve("${file}" "${include}" target)
    if(target)
      list(APPEND found "${include}")
      list(APPEND targets "${target}")
    endif()
  endforeach()
  set(${out_includes} "${found}" PARENT_SCOPE)
  set(${out_targets} "${targets}" PARENT_SCOPE)
endfunction()

# area_of(path out_var): the area of a file below ROOT/vesk/ ("." for
# vesk/vesk.h), empty for a file elsewhere
function(area_of path out)
  set(area "")
  string(FIND "${path}" "${ROOT}/vesk/" at)
  if(at EQUAL 0)
    string(LENGTH "${ROOT}/vesk/" skip)
    string(SUBSTRING "${path}" ${skip} -1 inside)
    if(inside MATCHES "/")
      string(REGEX REPLACE "/.*" "" area "${inside}")
    else()
      set(area ".")
    endif()
  endif()
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

# the library
file(GLOB_RECURSE LIBRARY_FILES "${ROOT}/vesk/*.h" "${ROOT}/vesk/*.cpp" "${ROOT}/vesk/*.def")
list(SORT LIBRARY_FILES)
set(PUBLIC_HEADERS "")
foreach(file ${LIBRARY_FILES})
  area_of("${file}" area)
  if(file MATCHES "\\.h$" AND NOT area STREQUAL "internal" AND NOT area STREQUAL ".")
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    list(APPEND PUBLIC_HEADERS "${rel}")
  endif()
endforeach()

foreach(file ${LIBRARY_FILES})
  area_of("${file}" area)
  set(public OFF)
  if(NOT area STREQUAL "internal" AND (file MATCHES "\\.(h|def)$"))
    set(public ON)
  endif()
  if(NOT area STREQUAL "." AND NOT DEFINED FLOOR_${area})
    violation("${file}" "" "the area ${area} stands on no floor (cmake/check_layout.cmake lists them)")
    continue()
  endif()
  resolved_includes("${file}" includes targets)
  foreach(include target IN ZIP_LISTS includes targets)
    area_of("${target}" to)
    if(NOT to)
      violation("${file}" "${include}" "the library includes only its own files and system headers")
      continue()
    endif()
    if(to STREQUAL ".")
      violation("${file}" "${include}" "nothing in vesk/ includes the umbrella header")
      continue()
    endif()
    if(public AND to STREQUAL "internal")
      violation("${file}" "${include}" "a public header includes nothing of internal/ (internal/ is not installed)")
      continue()
    endif()
    if(area STREQUAL "." OR to STREQUAL area)
      continue()
    endif()
    if(NOT DEFINED FLOOR_${to})
      violation("${file}" "${include}" "the area ${to} stands on no floor (cmake/check_layout.cmake lists them)")
    elseif(NOT FLOOR_${to} LESS FLOOR_${area})
      if(FLOOR_${to} EQUAL FLOOR_${area})
        set(where "on the same floor")
      else()
        set(where "on a higher floor (${FLOOR_${to}})")
      endif()
      violation("${file}" "${include}"
        "${area} (floor ${FLOOR_${area}}) includes only areas on lower floors, and ${to} is ${where}")
    endif()
  endforeach()
endforeach()

# the umbrella header includes every public header
set(UMBRELLA "${ROOT}/vesk/vesk.h")
if(NOT EXISTS "${UMBRELLA}")
  list(APPEND VIOLATIONS "layout: vesk/vesk.h: missing: the umbrella header includes every public header")
else()
  includes_of("${UMBRELLA}" includes)
  foreach(header ${PUBLIC_HEADERS})
    list(FIND includes "<${header}>" at)
    if(at EQUAL -1)
      list(APPEND VIOLATIONS
        "layout: vesk/vesk.h: #include <${header}> missing: the umbrella header includes every public header")
    endif()
  endforeach()
endif()

# the stand-in, and what it includes of the tree besides the library
file(GLOB_RECURSE STANDIN_FILES "${ROOT}/standin/*.h" "${ROOT}/standin/*.cpp" "${ROOT}/tools/standin_*")
list(SORT STANDIN_FILES)
set(queue ${STANDIN_FILES})
set(seen ${STANDIN_FILES})
while(queue)
  list(POP_FRONT queue file)
  string(MD5 key "${file}")
  resolved_includes("${file}" includes targets)
  foreach(include target IN ZIP_LISTS includes targets)
    area_of("${target}" to)
    if(to)
      set(rule "the stand-in includes nothing of the library (it is the independent peer)")
      if(DEFINED VIA_${key})
        set(rule "${rule}, and the stand-in includes this file from ${VIA_${key}}")
      endif()
      violation("${file}" "${include}" "${rule}")
    elseif(NOT target IN_LIST seen)
      list(APPEND seen "${target}")
      list(APPEND queue "${target}")
      string(MD5 target_key "${target}")
      if(DEFINED VIA_${key})
        set(VIA_${target_key} "${VIA_${key}}")
      else()
        file(RELATIVE_PATH VIA_${target_key} "${ROOT}" "${file}")
      endif()
    endif()
  endforeach()
endwhile()

if(VIOLATIONS)
  list(LENGTH VIOLATIONS count)
  foreach(line ${VIOLATIONS})
    message(NOTICE "${line}")
  endforeach()
  message(FATAL_ERROR "layout: ${count} rules broken (cmake/check_layout.cmake)")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "the layout holds\n")
endif()
