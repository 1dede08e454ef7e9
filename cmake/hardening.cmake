# Debian's hardening flags, as dpkg-buildflags gives them with every
# hardening feature on (fortified functions, stack protector, relro, bind now,
# PIE where the compiler does not make it by default). The optimization and
# debugging flags are the build type's: only the others are taken. A build
# without optimization cannot fortify, and a sanitizer or fuzzing build has
# flags of its own: those are built without.
option(DOSINST_HARDENING "Build with the hardening flags that dpkg-buildflags gives" ON)
find_program(DOSINST_DPKG_BUILDFLAGS dpkg-buildflags)
if(DOSINST_HARDENING AND DOSINST_DPKG_BUILDFLAGS AND NOT DOSINST_SANITIZE AND NOT DOSINST_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL Debug)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DOSINST_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*)$")
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()
