# The README and the manual page checked against the program: the manual page
# renders without warnings, the key table matches the viewer's key table, and
# the usage line and exit statuses are the built program's. Exit 77: skipped.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  # The viewer's key table and the keyboard's codes, printed for the check.
  add_executable(quorel_key_table ${CMAKE_CURRENT_LIST_DIR}/key_table.cpp)
  target_link_libraries(quorel_key_table PRIVATE quorel_viewer)
  target_include_directories(quorel_key_table PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(quorel_key_table PRIVATE ${QUOREL_WARNINGS})
  set(QUOREL_DOCS_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_docs.py)
  add_test(NAME docs.manpage
    COMMAND ${Python3_EXECUTABLE} ${QUOREL_DOCS_CHECK} manpage ${CMAKE_SOURCE_DIR})
  add_test(NAME docs.keys
    COMMAND ${Python3_EXECUTABLE} ${QUOREL_DOCS_CHECK} keys ${CMAKE_SOURCE_DIR}
            $<TARGET_FILE:quorel_key_table>)
  add_test(NAME docs.exits
    COMMAND ${Python3_EXECUTABLE} ${QUOREL_DOCS_CHECK} exits ${CMAKE_SOURCE_DIR}
            $<TARGET_FILE:quorel>)
  set_tests_properties(docs.manpage docs.keys docs.exits PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS check)
endif()
