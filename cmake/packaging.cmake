# What `cmake --install build` puts beside the programs, and the Debian
# package: `cmake --build build --target package` writes
# dosinst_VERSION_ARCH.deb into the build directory. docs/packaging.md says
# what lintian finds in it and why.
set(DOSINST_MAINTAINER "The dosinst developers <dosinst@dosinst.invalid>"
    CACHE STRING "The package's maintainer, as Debian's Maintainer field names one")
find_program(DOSINST_GZIP gzip REQUIRED)

# The copyright file in Debian's machine-readable format, its licence text
# the one of LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright" LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" copyright_holders "${copyright_line}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: dosinst\n"
     "Upstream-Contact: ${DOSINST_MAINTAINER}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${copyright_holders}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     " ${license}\n")
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)

install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/users.md docs/scripts.md docs/reference.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(DOSINST_DEMO_SET)
  install(DIRECTORY ${DOSINST_DEMO_SET} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(CODE "
  set(DOSINST_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(DOSINST_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  set(DOSINST_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(DOSINST_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(DOSINST_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(DOSINST_GZIP \"${DOSINST_GZIP}\")")
install(SCRIPT cmake/install_docs.cmake)
# A stripped installation (cmake --install --strip, and the package) also
# loses the sections that only name the compiler.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program dosinst dosinst-pack dosinst-check)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    endforeach()
    foreach(module dosinst-archive dosinst-digest)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${DOSINST_ARCHIVE_MODULE_INSTALL_DIR}/\${module}.so\")
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dosinst)
set(CPACK_PACKAGE_VENDOR "The dosinst developers")
set(CPACK_PACKAGE_CONTACT "${DOSINST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "carries out the installation scripts of DOS software sets")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "dosinst runs the install.txt script of a DOS distribution set, from
folders or floppy images, on a Linux host, and gives the script the DOS
machine it expects: drives, disks with their volume labels, a console and
display hardware. The DOS programs that a script starts run in DOSBox.

dosinst-check reads a set's scripts and finds their faults without
installing anything; dosinst-pack makes the packed files that SCOPY
unpacks. The package holds a demo set of three disks.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# DOSBox starts the DOS programs of a script; bubblewrap is its sandbox,
# without which a program runs unconfined (with a note).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, bubblewrap")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mtools, dosfstools")
set(CPACK_STRIP_FILES ON)
include(CPack)
