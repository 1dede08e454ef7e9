# Run at install time (by cmake --install and by CPack), when the prefix is
# known: the manual pages, with their paths made those of this prefix, and
# the changelog, compressed as Debian wants them (gzip -9n: no name, no time
# stamp). The caller sets DOSINST_SOURCE_DIR, DOSINST_BINARY_DIR, the
# relative install directories and DOSINST_GZIP.
foreach(dir BINDIR MANDIR DOCDIR)
  if(IS_ABSOLUTE "${DOSINST_${dir}}")
    set(${dir} "${DOSINST_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${DOSINST_${dir}}")
  endif()
endforeach()
set(staging "${DOSINST_BINARY_DIR}/install-docs")
file(MAKE_DIRECTORY "${staging}")

function(install_gzipped source name destination)
  execute_process(COMMAND "${DOSINST_GZIP}" -9n -c "${source}" OUTPUT_FILE "${staging}/${name}.gz"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
  file(INSTALL "${staging}/${name}.gz" DESTINATION "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE
       GROUP_READ WORLD_READ)
endfunction()

foreach(page dosinst.1 dosinst-pack.1 dosinst-check.1)
  configure_file("${DOSINST_SOURCE_DIR}/docs/${page}" "${staging}/${page}" @ONLY)
  install_gzipped("${staging}/${page}" ${page} "${MANDIR}/man1")
endforeach()
install_gzipped("${DOSINST_BINARY_DIR}/changelog" changelog "${DOCDIR}")
