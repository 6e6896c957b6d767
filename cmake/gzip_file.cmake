# gzip_file(IN OUT): OUT becomes IN compressed with gzip -9n.
function(gzip_file in out)
  execute_process(COMMAND ${GZIP} -9n -c ${in} OUTPUT_FILE ${out}
    RESULT_VARIABLE status ERROR_VARIABLE message)
  if(NOT status EQUAL 0)
    file(REMOVE ${out})
    message(FATAL_ERROR "gzip failed on ${in}: ${message}")
  endif()
endfunction()
