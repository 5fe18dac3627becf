# The includes between the folders against the uses the build links.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  get_property(QUOREL_LAYER_USES GLOBAL PROPERTY QUOREL_LAYERS)
  # The host folders by their names, as the build chooses them.
  string(JOIN "," posix_folders ${QUOREL_POSIX_FOLDERS})
  string(JOIN "," windows_folders ${QUOREL_WINDOWS_FOLDERS})
  set(QUOREL_LAYER_HOSTS --host=posix:${posix_folders} --host=windows:${windows_folders})
  add_test(NAME layers.includes
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_layers.py
            ${CMAKE_SOURCE_DIR} ${QUOREL_LAYER_HOSTS} ${QUOREL_LAYER_USES})
  add_test(NAME layers.checker
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/test_check_layers.py)
  set_tests_properties(layers.includes layers.checker PROPERTIES TIMEOUT 60 LABELS check)
endif()
