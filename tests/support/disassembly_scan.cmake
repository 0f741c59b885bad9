# Shared by the instruction checks run with cmake -P: disassembles BINARY with OBJDUMP and
# lists "function: instruction" for every instruction matching MNEMONICS (a regular
# expression of mnemonics, matched after the tab objdump puts before each one), leaving
# out the functions named in KNOWN.
function(scan_disassembly objdump binary mnemonics known out_offenders out_function_count)
  execute_process(COMMAND ${objdump} -d --no-show-raw-insn ${binary} OUTPUT_VARIABLE code
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objdump -d ${binary} failed")
  endif()
  string(REGEX MATCHALL "<[^>\n]+>:\n|\t(${mnemonics})[\t ]" hits "${code}")
  set(offenders "")
  set(function "")
  set(functions 0)
  foreach(hit IN LISTS hits)
    if(hit MATCHES "^<([^>]+)>:")
      set(function "${CMAKE_MATCH_1}")
      math(EXPR functions "${functions} + 1")
    elseif(NOT function IN_LIST known)
      string(STRIP "${hit}" instruction)
      list(APPEND offenders "${function}: ${instruction}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES offenders)
  set(${out_offenders} "${offenders}" PARENT_SCOPE)
  set(${out_function_count} ${functions} PARENT_SCOPE)
endfunction()
