# Packages, made with `cmake --build <dir> --target package`: on Linux a .deb
# (bin/quorel; under share/doc/quorel the README, the Debian copyright file
# and changelog; the manual page gzipped), and in the cross build for Windows
# a .zip with quorel.exe, the README, the licence, a short text for Windows
# users and the manual page as text (both CR LF).
set(CPACK_PACKAGE_NAME quorel)
set(CPACK_PACKAGE_VENDOR "the quorel developers")
# A packager sets the address that answers for the package.
set(QUOREL_MAINTAINER "the quorel developers <quorel@example.org>" CACHE STRING
  "The package's maintainer, as \"name <mail address>\"")
set(CPACK_PACKAGE_CONTACT "${QUOREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode viewer of OMF object-module libraries")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "quorel shows the modules of an Intel/Microsoft OMF library (.LIB) or object\n"
  "file with their public and external names, searches them, exports a module\n"
  "and writes a report, in an 80x25 text screen of the PC's design.")
set(CPACK_PACKAGE_FILE_NAME "quorel-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  install(TARGETS quorel RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  # For Windows users: a short text and the manual page as text, CR LF.
  set(QUOREL_WINDOWS_TEXTS ${CMAKE_BINARY_DIR}/README-Windows.txt)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/README-Windows.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/docs/windows-readme.txt
            -DOUT=${CMAKE_BINARY_DIR}/README-Windows.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/windows-readme.txt ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake)
  find_program(QUOREL_GROFF groff)
  if(QUOREL_GROFF)
    list(APPEND QUOREL_WINDOWS_TEXTS ${CMAKE_BINARY_DIR}/quorel.txt)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/quorel.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${QUOREL_GROFF} -DIN=${CMAKE_SOURCE_DIR}/quorel.1
              -DOUT=${CMAKE_BINARY_DIR}/quorel.txt -P ${CMAKE_SOURCE_DIR}/cmake/mantext.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/quorel.1 ${CMAKE_SOURCE_DIR}/cmake/mantext.cmake
              ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake)
  else()
    message(STATUS "groff not found: the .zip goes without the manual page as text (quorel.txt)")
  endif()
  add_custom_target(windows_texts ALL DEPENDS ${QUOREL_WINDOWS_TEXTS})
  install(FILES ${QUOREL_WINDOWS_TEXTS} DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The control files with the modes Debian policy gives them.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The manual page and the changelog gzipped as Debian ships them: at the
  # highest level, without a name or a time stamp (-n), so the same sources
  # make the same bytes.
  find_program(QUOREL_GZIP gzip REQUIRED)
  set(QUOREL_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb/changelog.in ${QUOREL_DOC_DIR}/changelog
    @ONLY)
  add_custom_command(OUTPUT ${QUOREL_DOC_DIR}/quorel.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/quorel.1 ${QUOREL_DOC_DIR}
    COMMAND ${QUOREL_GZIP} -9 -n -f ${QUOREL_DOC_DIR}/quorel.1
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/quorel.1 VERBATIM)
  add_custom_command(OUTPUT ${QUOREL_DOC_DIR}/changelog.gz
    COMMAND ${QUOREL_GZIP} -9 -n -k -f ${QUOREL_DOC_DIR}/changelog
    DEPENDS ${QUOREL_DOC_DIR}/changelog VERBATIM)
  add_custom_target(quorel_docs ALL
    DEPENDS ${QUOREL_DOC_DIR}/quorel.1.gz ${QUOREL_DOC_DIR}/changelog.gz)
  install(TARGETS quorel RUNTIME DESTINATION bin)
  install(FILES ${QUOREL_DOC_DIR}/quorel.1.gz DESTINATION share/man/man1)
  install(FILES README.md ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb/copyright
    ${QUOREL_DOC_DIR}/changelog.gz DESTINATION share/doc/quorel)
endif()
include(CPack)
