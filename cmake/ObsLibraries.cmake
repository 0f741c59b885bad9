# libobs for the OBS Studio transition, as the imported target OBS::libobs.
# TUBEOFF_OBS chooses: AUTO builds the module when libobs's development files are found
# and link for this build's processor, ON requires them, OFF leaves the module out. The
# result is TUBEOFF_WITH_OBS.
set(TUBEOFF_OBS AUTO CACHE STRING "Build the OBS Studio transition tubeoff-obs.so on libobs: AUTO, ON or OFF")
set_property(CACHE TUBEOFF_OBS PROPERTY STRINGS AUTO ON OFF)

set(TUBEOFF_WITH_OBS OFF)
if(NOT TUBEOFF_OBS STREQUAL "OFF")
  find_package(libobs CONFIG QUIET)
  if(TARGET OBS::libobs)
    # A cross build finds the build machine's libobs: use it only if a program for the
    # target links with it.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LIBRARIES OBS::libobs)
    check_cxx_source_compiles([[
      #include <obs.h>
      int main() { return obs_get_version() == 0 ? 1 : 0; }
    ]] TUBEOFF_LIBOBS_LINKS)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(TUBEOFF_LIBOBS_LINKS)
      set(TUBEOFF_WITH_OBS ON)
    endif()
  endif()
  if(TUBEOFF_OBS STREQUAL "ON" AND NOT TUBEOFF_WITH_OBS)
    message(FATAL_ERROR "TUBEOFF_OBS is ON but libobs's development files were not found for this target; "
                        "run scripts/install-deps.sh (Debian package libobs-dev)")
  endif()
endif()
if(TUBEOFF_WITH_OBS)
  message(STATUS "OBS transition: on, with libobs ${libobs_VERSION}")
else()
  message(STATUS "OBS transition: off (TUBEOFF_OBS=${TUBEOFF_OBS}; libobs not used for this target)")
endif()
