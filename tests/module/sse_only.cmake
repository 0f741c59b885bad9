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
include(${CMAKE_CURRENT_LIST_DIR}/../support/disassembly_scan.cmake)
scan_disassembly(${OBJDUMP} ${MODULE}
  "fldcw|fnstcw|fstcw|fninit|finit|fldenv|fnstenv|fstenv|frstor|fnsave|fsave|fxrstor|xrstor|vfn?m(add|sub)[0-9a-z]*"
  "__fpreset;___gdtoa" offenders count)
if(count EQUAL 0)
  message(FATAL_ERROR "${MODULE}: objdump listed no functions")
endif()
if(offenders)
  string(REPLACE ";" "\n  " listed "${offenders}")
  message(FATAL_ERROR "${MODULE}: x87 control or fused multiply-add instructions in\n  ${listed}")
endif()
message(STATUS "${MODULE}: no x87 control word access and no fused multiply-add outside the known runtime parts")
