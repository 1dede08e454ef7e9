# The Debian package: `cmake --build build --target package` writes
# dosinst_VERSION_ARCH.deb into the build directory.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dosinst)
set(CPACK_PACKAGE_VENDOR "The dosinst developers")
set(CPACK_PACKAGE_CONTACT "The dosinst developers <dosinst@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "carries out the installation scripts of DOS software sets")
set(CPACK_PACKAGE_DESCRIPTION "dosinst runs the install.txt script of a DOS distribution set (folders or \
floppy images) on a modern host and gives it the DOS machine it expects: drives, labelled disks, a console \
and display hardware. dosinst-pack makes the packed files that SCOPY unpacks.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS dosbox)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mtools, dosfstools")
set(CPACK_STRIP_FILES ON)
include(CPack)
