# Packages, made with `cmake --build <dir> --target package`: on Linux a .deb
# (bin/quorel, the manual page, the README under share/doc/quorel), and in
# the cross build for Windows a .zip with quorel.exe, the README, a short
# text for Windows users and the manual page as text (both CR LF).
set(CPACK_PACKAGE_NAME quorel)
set(CPACK_PACKAGE_VENDOR "quorel")
set(CPACK_PACKAGE_CONTACT "quorel maintainers <quorel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Full-screen text-mode viewer of OMF object-module libraries")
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
  install(FILES README.md DESTINATION .)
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
  install(TARGETS quorel RUNTIME DESTINATION bin)
  install(FILES quorel.1 DESTINATION share/man/man1)
  install(FILES README.md DESTINATION share/doc/quorel)
endif()
include(CPack)
