# Turns one scdoc source into a manual page and its copy compressed as
# Debian wants it (gzip -9n: no name, no time stamp, so the same page gives
# the same bytes). Run with -P and SCDOC, GZIP, SOURCE, PAGE set.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE message)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE})
  message(FATAL_ERROR "scdoc failed on ${SOURCE}: ${message}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake)
gzip_file(${PAGE} ${PAGE}.gz)
