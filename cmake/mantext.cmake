# The manual page as plain text for the Windows package: rendered by groff
# without bold or underline, then CR LF with the UTF-8 mark (crlf.cmake):
# cmake -DGROFF=groff -DIN=quorel.1 -DOUT=quorel.txt -P mantext.cmake
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou "${IN}"
  OUTPUT_FILE "${OUT}.lf" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "groff could not render ${IN}")
endif()
set(IN "${OUT}.lf")
set(BOM ON)
include(${CMAKE_CURRENT_LIST_DIR}/crlf.cmake)
file(REMOVE "${OUT}.lf")
