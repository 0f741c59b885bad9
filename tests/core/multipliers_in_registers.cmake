# Disassembles the core and fails if a loop that multiplies 16-bit lanes loads a 16-bit
# value from memory other than its own stack: the byte multiplier's and the picture
# tone's halves are per-call constants, broadcast once before the loop, not reloaded
# every step (stores through the output bytes may alias them, so the compiler cannot
# hoist them on its own). A 32-bit build, short of registers, may keep its copy on the
# stack.
# Usage: cmake -DOBJDUMP=... -DBINARY=... -P multipliers_in_registers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/disassembly_scan.cmake)
scan_loops(${OBJDUMP} ${BINARY} "^v?pmullw " "^(movzwl|movzbw|pinsrw|vpinsrw|vpbroadcastw) [^%]*\\(%(r[0-9]+d?|r[abcd]x|rsi|rdi|rbp|e[abcd]x|esi|edi|ebp)[,)]" offenders loops)
if(loops EQUAL 0)
  message(FATAL_ERROR "${BINARY}: no loop multiplies 16-bit lanes")
endif()
if(offenders)
  string(REPLACE ";" "\n  " listed "${offenders}")
  message(FATAL_ERROR "${BINARY}: 16-bit loads inside multiplying loops\n  ${listed}")
endif()
message(STATUS "${BINARY}: ${loops} multiplying loops, none reloads a 16-bit value")
