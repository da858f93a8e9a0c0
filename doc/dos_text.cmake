# cmake -DICONV=iconv -DINPUT=utf8-file -DOUTPUT=file -P dos_text.cmake
# Writes a UTF-8 text with LF line ends as a DOS text in Shift-JIS: CP932
# bytes, CR LF. A character CP932 lacks fails the build.
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP932 ${INPUT}
  OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${INPUT} does not convert to Shift-JIS: ${error}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
