# The program's version and the source revision it was configured from. The
# revision is read once, when CMake configures the build; outside a git
# checkout (a source tarball) it is "unknown".
find_package(Git QUIET)
set(ORVANDEL_REVISION "unknown")
if(GIT_EXECUTABLE)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE _revision
    ERROR_QUIET
    RESULT_VARIABLE _result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_result EQUAL 0 AND NOT _revision STREQUAL "")
    set(ORVANDEL_REVISION "${_revision}")
  endif()
endif()
message(STATUS "Orvandel ${PROJECT_VERSION}, revision ${ORVANDEL_REVISION}")

# One generated source holds both, so a new revision recompiles that file only.
configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.cpp.in
               ${PROJECT_BINARY_DIR}/generated/Version.cpp @ONLY)
add_library(orvandel_version STATIC ${PROJECT_BINARY_DIR}/generated/Version.cpp)
target_include_directories(orvandel_version PUBLIC ${PROJECT_SOURCE_DIR})
