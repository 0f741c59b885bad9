# The same sources give the same bytes wherever and whenever they are built.

# No build folder in the objects: file names in debug information and __FILE__ are
# written relative to the source and build folders.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)

# The time stamp that generated files (the manual page) carry: SOURCE_DATE_EPOCH when
# set, else the time of the commit the sources come from, else the epoch itself.
set(TUBEOFF_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(TUBEOFF_SOURCE_DATE_EPOCH STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE TUBEOFF_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT TUBEOFF_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(TUBEOFF_SOURCE_DATE_EPOCH 0)
endif()
