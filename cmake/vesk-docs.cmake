# The API reference: doxygen over the public headers and the pages of docs/
# (docs/Doxyfile.in).  `cmake --build build --target doc` writes
# build/docs/html/index.html and fails on any warning of doxygen's.  The
# target exists only where doxygen is found (Debian's package `doxygen`,
# which scripts/install-deps.sh installs), and only in a top-level build,
# where the name `doc` cannot clash with a parent project's.

if(NOT VESK_TOP_LEVEL)
  return()
endif()
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  message(STATUS "API reference: no doc target (doxygen not found; install the package doxygen and configure again)")
  return()
endif()

set(VESK_DOC_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${VESK_DOC_OUTPUT}/Doxyfile @ONLY)
add_custom_target(doc
  COMMAND Doxygen::doxygen ${VESK_DOC_OUTPUT}/Doxyfile
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "API reference: ${VESK_DOC_OUTPUT}/html/index.html"
  VERBATIM)

# The reference is part of the tests: a comment that makes doxygen warn
# fails them, not only CI's doc step.
if(VESK_BUILD_TESTS)
  add_test(NAME api_reference COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target doc)
  set_tests_properties(api_reference PROPERTIES TIMEOUT 300)
endif()
