# The project version, given once in project(), as a header for every front end:
# target tubeoff_version provides "tubeoff/version.h".
set(version_header_dir ${PROJECT_BINARY_DIR}/generated/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${version_header_dir}/tubeoff/version.h @ONLY)
add_library(tubeoff_version INTERFACE)
target_include_directories(tubeoff_version INTERFACE ${version_header_dir})
