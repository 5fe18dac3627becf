# quorel on a Linux virtual console in QEMU, with a helper that runs inside
# the virtual machine. The kernel is the unpacked package .ci/run fetches; the
# test skips when it, QEMU, busybox or cpio is missing.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND Python3_Interpreter_FOUND)
  set(QUOREL_CONSOLE_KERNEL_DIR ${CMAKE_BINARY_DIR}/console-kernel CACHE PATH
    "An unpacked Debian kernel package for the console test (boot/vmlinuz-*)")
  add_executable(vt_probe ${CMAKE_CURRENT_LIST_DIR}/vt_probe.cpp)
  target_compile_options(vt_probe PRIVATE ${QUOREL_WARNINGS})
  add_test(NAME console.linux_console
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/test_linux_console.py
            $<TARGET_FILE:quorel> $<TARGET_FILE:vt_probe> ${CMAKE_SOURCE_DIR}
            ${QUOREL_CONSOLE_KERNEL_DIR})
  set_tests_properties(console.linux_console PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
    LABELS emulator)
endif()
