# tubeoff_pkg_libdir(PACKAGE VAR): the library folder that PACKAGE's pkg-config file names
# (/usr/lib on Debian 12 for frei0r, the multiarch folder for libobs), relative to its
# prefix, so that a plug-in installs under CMAKE_INSTALL_PREFIX where that package's hosts
# look; "lib" when pkg-config or the package does not say.
function(tubeoff_pkg_libdir package var)
  set(libdir lib)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(pc_libdir ${package} libdir)
    pkg_get_variable(pc_prefix ${package} prefix)
    if(pc_libdir MATCHES "^${pc_prefix}/(.+)$")
      set(libdir ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${var} ${libdir} PARENT_SCOPE)
endfunction()
