# Disassembles the module and fails if any function in it loads or stores the x87
# control word or environment, or fuses a multiply-add. The module's arithmetic is SSE2
# with every operation rounded on its own; a caller's x87 state must never be touched.
# Two functions of the linked C runtime are known and never reached by the exports:
#   __fpreset  (fninit), called only from the runtime's thread-attach callback, which
#              this module's runtime never invokes with that reason;
#   ___gdtoa   (fldcw), the runtime printf's float formatting, reached only when the
#              runtime prints a fatal error.
# Usage: cmake -DOBJDUMP=... -DMODULE=.../tubeoff.dll -P sse_only.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE} OUTPUT_VARIABLE code RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump -d ${MODULE} failed")
endif()

set(known __fpreset ___gdtoa)
set(offenders "")
string(REGEX MATCHALL "<[^>\n]+>:\n|\t(fldcw|fnstcw|fstcw|fninit|finit|fldenv|fnstenv|fstenv|frstor|fnsave|fsave|fxrstor|xrstor|vfn?m(add|sub)[0-9a-z]*) " hits "${code}")
set(function "")
foreach(hit IN LISTS hits)
  if(hit MATCHES "^<([^>]+)>:")
    set(function "${CMAKE_MATCH_1}")
  else()
    string(STRIP "${hit}" instruction)
    if(NOT function IN_LIST known)
      list(APPEND offenders "${function}: ${instruction}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES offenders)
if(offenders)
  string(REPLACE ";" "\n  " listed "${offenders}")
  message(FATAL_ERROR "${MODULE}: x87 control or fused multiply-add instructions in\n  ${listed}")
endif()
message(STATUS "${MODULE}: no x87 control word access and no fused multiply-add outside the known runtime parts")
