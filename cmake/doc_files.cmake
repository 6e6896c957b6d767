# The files of the package's documentation folder that are made, not copied.
# Run with -P and MODE set:
#   copyright: Debian's machine-readable copyright file from LICENSE and
#              the notices of the libraries compiled in (LICENSE,
#              THIRD_PARTY, OUT), so the licence text lives in LICENSE alone;
#   windows_licence: LICENSE.txt of the ZIP from the same (LICENSE,
#              THIRD_PARTY, OUT);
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
  # The MIT licence as LICENSE words it is the one Debian calls Expat. The
  # libraries compiled into the programs follow ours; the Expat text stands
  # alone at the end, for ours and for theirs.
  file(READ ${THIRD_PARTY} third_party)
  file(WRITE ${OUT}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: mousewav\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "\n"
    "${third_party}"
    "\n"
    "License: Expat\n"
    "${text}")
elseif(MODE STREQUAL "windows_licence")
  # LICENSE, then the notices of the libraries compiled into the programs,
  # with Windows line ends.
  file(READ ${LICENSE} licence)
  file(READ ${THIRD_PARTY} third_party)
  string(CONCAT content "${licence}"
    "\nThe programs also contain code of these libraries, under their own\n"
    "licences, laid out as in Debian's copyright files (Expat is the MIT\n"
    "licence above):\n\n${third_party}")
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${OUT} "${content}")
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
