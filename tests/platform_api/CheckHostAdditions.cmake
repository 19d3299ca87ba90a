# Compiles HostAdditions.cpp once per host addition of the stand-in and checks
# which builds see it:
#   MODE=standin  it compiles against the stand-in, and does not with
#                 RIVO_PLATFORM_API_ONLY;
#   MODE=system   it does not compile against the platform's own headers.
# -DCOMPILER=... -DFLAGS="..." -DINCLUDE=dir -DSOURCE=HostAdditions.cpp -DMODE=...
set(_additions
  SP_MAKE STRING16_C_STR STRING16_IS_EMPTY STRING8_IMPLICIT STRING8_RESERVE
  STRING8_INLINE_CAPACITY LIST_IS_EMPTY LIST_EMPLACE_BACK LIST_EMPLACE
  LIST_CONST_ITERATOR_FROM_ITERATOR LOG_MESSAGE LOG_STDERR_LOGGER LOG_PAYLOAD_LIMIT)
separate_arguments(_flags UNIX_COMMAND "${FLAGS}")

# Sets `result` to TRUE when SOURCE compiles with addition `name` and the
# extra arguments.
function(_rivo_compiles result name)
  execute_process(
    COMMAND ${COMPILER} ${_flags} -std=c++17 -fsyntax-only -isystem ${INCLUDE}
      -DRIVO_HOST_${name} ${ARGN} ${SOURCE}
    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _errors)
  if(_rc EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
    set(_rivo_last_errors "${_errors}" PARENT_SCOPE)
  endif()
endfunction()

set(_wrong "")
foreach(_name ${_additions})
  if(MODE STREQUAL "standin")
    _rivo_compiles(_plain ${_name})
    if(NOT _plain)
      list(APPEND _wrong "${_name}: does not compile against the stand-in:\n${_rivo_last_errors}")
    endif()
    _rivo_compiles(_hidden ${_name} -DRIVO_PLATFORM_API_ONLY)
    if(_hidden)
      list(APPEND _wrong "${_name}: still compiles with RIVO_PLATFORM_API_ONLY")
    endif()
  else()
    _rivo_compiles(_platform ${_name})
    if(_platform)
      list(APPEND _wrong "${_name}: compiles against the platform's headers: not a host addition")
    endif()
  endif()
endforeach()
if(_wrong)
  list(JOIN _wrong "\n" _wrong)
  message(FATAL_ERROR "${_wrong}")
endif()
list(LENGTH _additions _count)
message(STATUS "${_count} host additions: as expected (${MODE})")
