# Decides whether the Python module is built (VESK_PYTHON: AUTO, ON, OFF)
# and finds what it needs.  Sets VESK_PYTHON_ENABLED, and with it
# Python3_EXECUTABLE, the pybind11 package and VESK_PYTHON_INSTALL_DIR.

set(VESK_PYTHON_ENABLED OFF)

if(VESK_PYTHON STREQUAL "AUTO")
  set(_vesk_python_required OFF)
elseif(VESK_PYTHON)
  set(_vesk_python_required ON)
else()
  return()
endif()

if(VESK_SANITIZE OR VESK_FUZZ)
  if(_vesk_python_required)
    message(FATAL_ERROR "VESK_PYTHON=ON cannot go with VESK_SANITIZE or VESK_FUZZ: "
      "an ordinary Python interpreter cannot load a module built with the sanitizers")
  endif()
  message(STATUS "Python module: off (sanitizer or fuzz build)")
  return()
endif()

# The system interpreter first: the distribution's pybind11 and pytest
# belong to it, whatever interpreter comes first on the PATH.  Any other
# can be named with -DPython3_EXECUTABLE=...
if(NOT Python3_EXECUTABLE AND NOT Python3_ROOT_DIR AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter of the module")
endif()
find_package(Python3 3.7 COMPONENTS Interpreter Development.Module QUIET)

if(Python3_FOUND)
  find_package(pybind11 2.6 CONFIG QUIET)
  if(NOT pybind11_FOUND)
    # pybind11 installed for the interpreter only (pip, python3-pybind11)
    execute_process(COMMAND ${Python3_EXECUTABLE} -m pybind11 --cmakedir
      OUTPUT_VARIABLE _vesk_pybind11_dir OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _vesk_pybind11_status ERROR_QUIET)
    if(_vesk_pybind11_status EQUAL 0)
      find_package(pybind11 2.6 CONFIG QUIET HINTS "${_vesk_pybind11_dir}")
    endif()
  endif()
endif()

if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  if(NOT Python3_FOUND)
    set(_vesk_missing "a Python 3 interpreter with its development files (python3-dev)")
  else()
    set(_vesk_missing "pybind11 for ${Python3_EXECUTABLE} (python3-pybind11)")
  endif()
  if(_vesk_python_required)
    message(FATAL_ERROR "VESK_PYTHON=ON needs ${_vesk_missing}")
  endif()
  message(STATUS "Python module: off (no ${_vesk_missing})")
  return()
endif()

# Where `cmake --install` puts the module, under the prefix: the
# interpreter's own kind of directory (Debian's interpreters look in
# <prefix>/lib/python3.X/dist-packages for prefix /usr/local).
execute_process(COMMAND ${Python3_EXECUTABLE} -c
  "import sys; print('dist-packages' if any(p.endswith('/dist-packages') for p in sys.path) else 'site-packages')"
  OUTPUT_VARIABLE _vesk_python_kind OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT _vesk_python_kind)
  set(_vesk_python_kind site-packages)
endif()
set(VESK_PYTHON_INSTALL_DIR
  "lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/${_vesk_python_kind}"
  CACHE STRING "Where the Python module is installed: relative to the prefix, or absolute")

message(STATUS "Python module: on (${Python3_EXECUTABLE} ${Python3_VERSION}, pybind11 ${pybind11_VERSION})")
set(VESK_PYTHON_ENABLED ON)
