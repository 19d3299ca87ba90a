# Checks that a shared library exports its API only: every symbol that
#   <NM> -D --defined-only -C <LIBRARY>
# lists matches the regular expression API.
#   cmake -DNM=<nm> -DLIBRARY=<file> -DAPI=<regex> -P CheckExports.cmake
# Fails naming every other symbol, or when the library exports nothing.
foreach(_var NM LIBRARY API)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "CheckExports.cmake: -D${_var}=... is required")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
  OUTPUT_VARIABLE _listing RESULT_VARIABLE _status ERROR_VARIABLE _error)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${_error}")
endif()
# One symbol a line: address, type letter, demangled name.
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_count 0)
set(_others "")
foreach(_line IN LISTS _lines)
  if(NOT _line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    continue()
  endif()
  set(_name "${CMAKE_MATCH_1}")
  math(EXPR _count "${_count} + 1")
  if(NOT _name MATCHES "${API}")
    string(APPEND _others "\n  ${_name}")
  endif()
endforeach()
if(_count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports no symbol")
endif()
if(_others)
  message(FATAL_ERROR "${LIBRARY} exports symbols outside its API (${API}):${_others}")
endif()
message(STATUS "${LIBRARY}: all ${_count} exported symbols belong to the API")
