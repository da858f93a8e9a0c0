# cmake -DMANDOC=mandoc -DPAGE=page.1 -P lint_manual_page.cmake
# Fails on any message of mandoc's linter but the two that depend on the
# machine: mandoc looks up an .Xr reference only in the base manual folders
# (/usr/share/man and the like), where this project's own pages and those of
# packages not installed are missing, and notes a stale manual database.
execute_process(COMMAND ${MANDOC} -Tlint ${PAGE} OUTPUT_VARIABLE report ERROR_VARIABLE report
  RESULT_VARIABLE status)
string(REGEX REPLACE "[^\n]*(STYLE: referenced manual not found|outdated mandoc\\.db)[^\n]*\n" "" rest "${report}")
if(NOT rest STREQUAL "" OR status GREATER 1)
  message(FATAL_ERROR "mandoc -Tlint ${PAGE} (status ${status}):\n${report}")
endif()
