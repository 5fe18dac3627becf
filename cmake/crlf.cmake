# Copies a text file with CR LF line ends, for the Windows package:
# cmake -DIN=file -DOUT=file -P crlf.cmake. With BOM=ON the copy starts with
# the UTF-8 byte order mark, which tells every Notepad the text is UTF-8.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 bom)
  string(PREPEND text "${bom}")
endif()
file(WRITE "${OUT}" "${text}")
