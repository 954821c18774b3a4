# Compresses INPUT into OUTPUT the way Debian wants it: best compression, no name and no
# time stamp in the header, so the same text always gives the same bytes.
execute_process(COMMAND gzip -9nc INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${INPUT}")
endif()
