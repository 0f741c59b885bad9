# FFmpeg's libraries for 'tubeoff mix', as the imported target PkgConfig::FFMPEG.
# TUBEOFF_MIX chooses: AUTO builds mix when the libraries are found and link for this
# build's processor, ON requires them, OFF leaves mix out. The result is TUBEOFF_WITH_MIX.
set(TUBEOFF_MIX AUTO CACHE STRING "Build 'tubeoff mix' on FFmpeg's libraries: AUTO, ON or OFF")
set_property(CACHE TUBEOFF_MIX PROPERTY STRINGS AUTO ON OFF)

set(TUBEOFF_WITH_MIX OFF)
if(NOT TUBEOFF_MIX STREQUAL "OFF")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(FFMPEG QUIET IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
  endif()
  if(FFMPEG_FOUND)
    # In a cross build the build machine's pkg-config names the build machine's own
    # libraries: use them only if a program for the target links with them.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LIBRARIES PkgConfig::FFMPEG)
    check_cxx_source_compiles([[
      extern "C" {
      #include <libavformat/avformat.h>
      }
      int main() { return avformat_version() == 0 ? 1 : 0; }
    ]] TUBEOFF_FFMPEG_LINKS)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(TUBEOFF_FFMPEG_LINKS)
      set(TUBEOFF_WITH_MIX ON)
    endif()
  endif()
  if(TUBEOFF_MIX STREQUAL "ON" AND NOT TUBEOFF_WITH_MIX)
    message(FATAL_ERROR "TUBEOFF_MIX is ON but FFmpeg's libraries (libavformat, libavcodec, libswscale, "
                        "libswresample, libavutil) were not found for this target; run scripts/install-deps.sh")
  endif()
endif()
if(TUBEOFF_WITH_MIX)
  message(STATUS "tubeoff mix: on, with FFmpeg's libraries ${FFMPEG_libavformat_VERSION}")
else()
  message(STATUS "tubeoff mix: off (TUBEOFF_MIX=${TUBEOFF_MIX}; FFmpeg's libraries not used for this target)")
endif()
