# The files of the package's documentation folder that are made, not copied.
# Run with -P and MODE set:
#   copyright: Debian's machine-readable copyright file from LICENSE
#              (LICENSE, OUT), so the licence text lives in LICENSE alone;
#   gzip:      a text compressed as Debian wants it (GZIP, IN, OUT);
#   crlf:      a text file with CR LF line ends, for Windows (IN, OUT).
if(MODE STREQUAL "copyright")
  file(READ ${LICENSE} licence)
  string(REPLACE "\r\n" "\n" licence "${licence}")
  string(FIND "${licence}" "Permission is hereby granted" start)
  if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n" OR start EQUAL -1)
    message(FATAL_ERROR "${LICENSE} does not read as the MIT licence with a copyright line")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  # Each line of the text indented by one space, an empty line as " .".
  string(SUBSTRING "${licence}" ${start} -1 text)
  string(STRIP "${text}" text)
  string(REPLACE "\n" "\n " text " ${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}\n")
  # The MIT licence as LICENSE words it is the one Debian calls Expat.
  file(WRITE ${OUT}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: mousewav\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "${text}")
elseif(MODE STREQUAL "gzip")
  include(${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake)
  gzip_file(${IN} ${OUT})
elseif(MODE STREQUAL "crlf")
  file(READ ${IN} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${OUT} "${content}")
else()
  message(FATAL_ERROR "doc_files.cmake: unknown MODE '${MODE}'")
endif()
