# The hardening Debian builds its own packages with, as dpkg-buildflags gives it (with
# hardening=+all, for the immediate binding the programs have always been linked with). Only the
# hardening: optimisation, debug information and the file prefix map stay the build type's, so a
# Debug build stays debuggable. Fortification wants optimisation, so a Debug build goes without
# it. Where dpkg-buildflags is not installed the build goes on without hardening.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

function(velunka_dpkg_buildflags variable out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${variable}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "dpkg-buildflags --get ${variable} failed: building without its flags")
    set(flags "")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

velunka_dpkg_buildflags(CPPFLAGS cpp_flags)
velunka_dpkg_buildflags(CXXFLAGS cxx_flags)
velunka_dpkg_buildflags(LDFLAGS ld_flags)
foreach(flag IN LISTS cpp_flags cxx_flags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(${ld_flags})
list(JOIN cpp_flags " " shown)
string(APPEND shown " ${cxx_flags} ${ld_flags}")
string(REPLACE ";" " " shown "${shown}")
message(STATUS "Debian's hardening: ${shown}")
