# Read by cpack before it packs: every time stamp in the package is the time
# of the commit it is made from (SOURCE_DATE_EPOCH, when the caller has not set
# one), so two packages of one commit are the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_BRAMWICK_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT commit_time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "cpack: set SOURCE_DATE_EPOCH (no git commit to take the package's time stamps from)")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
endif()
