# The terminal backend's tests beyond the unit tests: libvterm as the terminal
# emulator of the renderer tests, and the end-to-end tests on pseudo-terminals.

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
endif()
if(TARGET test_pc AND NOT CMAKE_CROSSCOMPILING)
  if(VTERM_FOUND)
    target_link_libraries(test_pc PRIVATE PkgConfig::VTERM)
    target_compile_definitions(test_pc PRIVATE QUOREL_HAVE_VTERM=1)
  else()
    find_library(VTERM_LIBRARY vterm)
    find_path(VTERM_INCLUDE_DIR vterm.h)
    if(VTERM_LIBRARY AND VTERM_INCLUDE_DIR)
      target_link_libraries(test_pc PRIVATE ${VTERM_LIBRARY})
      target_include_directories(test_pc PRIVATE ${VTERM_INCLUDE_DIR})
      target_compile_definitions(test_pc PRIVATE QUOREL_HAVE_VTERM=1)
    endif()
  endif()
endif()

# End to end: each script runs the built program on a pseudo-terminal and
# exits 77 (skipped) when its tool is missing. The scripts that run it in a
# terminal emulator (tmux, GNU screen, X or Wayland terminals, the Linux
# console in QEMU) say so in their name and are labelled `emulator`; the
# rest run on a bare pseudo-terminal, `pty`.
set(QUOREL_EMULATOR_SCRIPTS "tmux|screen|x11|wayland|qemu|console")
find_package(Python3 COMPONENTS Interpreter QUIET)
if(CMAKE_CROSSCOMPILING)
  set(TERM_TESTS)
else()
  file(GLOB TERM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/term/test_*.py)
endif()
foreach(script ${TERM_TESTS})
  get_filename_component(name ${script} NAME_WE)
  if(Python3_Interpreter_FOUND)
    add_test(NAME term.${name}
      COMMAND ${Python3_EXECUTABLE} ${script} $<TARGET_FILE:quorel> ${CMAKE_SOURCE_DIR}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(name MATCHES "${QUOREL_EMULATOR_SCRIPTS}")
      set(label emulator)
    else()
      set(label pty)
    endif()
    # A script that waits for the screen to settle with the clock masked
    # (harness.without_status) is labelled `clock` too: CI runs those at a
    # one-digit and at a two-digit hour.
    file(READ ${script} text)
    if(text MATCHES "without_status")
      list(APPEND label clock)
    endif()
    set_tests_properties(term.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
      ENVIRONMENT "QUOREL_SHARED_LIBS=${QUOREL_SHARED_LIBS}" LABELS "${label}")
  endif()
endforeach()

# quorel.exe under Wine in tmux, in the cross build for Windows; the script
# exits 77 (skipped) when tmux or Wine is missing.
# The files and messages test runs beside it the same way.
if(CMAKE_CROSSCOMPILING AND WIN32 AND Python3_Interpreter_FOUND)
  foreach(name keys files)
    add_test(NAME wine.${name}_tmux
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/term/wine_${name}_tmux.py
              $<TARGET_FILE:quorel> ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/cmake/wine-run
              $<TARGET_FILE:mklib>)
    set_tests_properties(wine.${name}_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
      ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" LABELS emulator)
  endforeach()
endif()

# cmake/wine-run's second start of a program Wine failed to start, with a
# stand-in for Wine (POSIX hosts, where the script runs).
if(Python3_Interpreter_FOUND AND NOT CMAKE_CROSSCOMPILING AND UNIX)
  add_test(NAME cmake.wine_run
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/test_wine_run.py
            ${CMAKE_SOURCE_DIR})
  set_tests_properties(cmake.wine_run PROPERTIES TIMEOUT 120 LABELS check)
endif()

# The package this build makes: a .deb on Linux, a .zip for Windows.
if(Python3_Interpreter_FOUND AND (WIN32 OR CMAKE_SYSTEM_NAME STREQUAL "Linux"))
  if(WIN32)
    set(QUOREL_PACKAGE_KIND zip)
  else()
    set(QUOREL_PACKAGE_KIND deb)
  endif()
  add_test(NAME package.${QUOREL_PACKAGE_KIND}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/package/check_package.py
            ${QUOREL_PACKAGE_KIND} ${CMAKE_BINARY_DIR})
  set_tests_properties(package.${QUOREL_PACKAGE_KIND} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    LABELS check)
endif()
