# The layout check (cmake/check_layout.cmake) on a small tree that breaks
# each of its rules once beside includes that are allowed: it must fail,
# report exactly the broken rules, one line each, and leave no stamp (the
# build takes the stamp for a passed check).  Then the source tree itself
# must pass and get its stamp.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<dir> -P layout_check_test.cmake

cmake_minimum_required(VERSION 3.20)

set(checker ${SOURCE_DIR}/cmake/check_layout.cmake)
set(fixture ${SOURCE_DIR}/tests/fixtures/layout)
set(stamp ${WORK_DIR}/layout_check_test.stamp)
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")

# a stamp left from an earlier pass must not survive a failed check
file(WRITE ${stamp} "old\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -DSTAMP=${stamp} -P ${checker}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
if(status EQUAL 0)
  list(APPEND failures "the check passed a tree that breaks its rules")
endif()
if(EXISTS ${stamp})
  list(APPEND failures "a failed check left its stamp")
endif()

set(expected
  "layout: tools/standin_server.cpp: #include <vesk/common/types.h>: the stand-in includes nothing of the library (it is the independent peer)"
  "layout: tools/team.h: #include <vesk/world/world.h>: the stand-in includes nothing of the library (it is the independent peer), and the stand-in includes this file from tools/standin_pitch.h"
  "layout: vesk/episode/run.h: #include <vesk/vesk.h>: nothing in vesk/ includes the umbrella header"
  "layout: vesk/gadget/thing.h: the area gadget stands on no floor (cmake/check_layout.cmake lists them)"
  "layout: vesk/report/page.cpp: #include \"../episode/run.h\": report (floor 7) includes only areas on lower floors, and episode is on a higher floor (8)"
  "layout: vesk/report/page.h: #include <vesk/episode/run.h>: report (floor 7) includes only areas on lower floors, and episode is on a higher floor (8)"
  "layout: vesk/results/record.h: #include <vesk/internal/text.h>: a public header includes nothing of internal/ (internal/ is not installed)"
  "layout: vesk/trainer/trainer.h: #include <vesk/player/player.h>: trainer (floor 5) includes only areas on lower floors, and player is on the same floor"
  "layout: vesk/vesk.h: #include <vesk/episode/run.h> missing: the umbrella header includes every public header")
list(LENGTH expected count)

string(REGEX MATCHALL "layout: [^\n]*" reported "${said}")
list(FILTER reported EXCLUDE REGEX "rules broken")
foreach(line ${expected})
  list(FIND reported "${line}" at)
  if(at EQUAL -1)
    list(APPEND failures "not reported: ${line}")
  endif()
endforeach()
foreach(line ${reported})
  list(FIND expected "${line}" at)
  if(at EQUAL -1)
    list(APPEND failures "reported, but not broken: ${line}")
  endif()
endforeach()
string(FIND "${said}" "layout: ${count} rules broken" at)
if(at EQUAL -1)
  list(APPEND failures "no count of ${count} broken rules")
endif()

# the source tree holds to the rules
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SOURCE_DIR} -DSTAMP=${stamp} -P ${checker}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  list(APPEND failures "the source tree fails the check:\n${out}${err}")
elseif(NOT EXISTS ${stamp})
  list(APPEND failures "a passed check wrote no stamp")
endif()
file(REMOVE ${stamp})

if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "layout check test:\n  ${text}\nwhat the check said of the fixture:\n${said}")
endif()
message(STATUS "layout check test: the ${count} broken rules of the fixture reported, the source tree passes")
