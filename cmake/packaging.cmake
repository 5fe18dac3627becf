# Packages, made with `cmake --build <dir> --target package`: on Linux a .deb
# (bin/quorel, the manual page, the README under share/doc/quorel), and in
# the cross build for Windows a .zip with quorel.exe and the README.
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
