# Disassembles a 64-bit ARM binary and fails if it holds a fused multiply-add, scalar or
# vector: every product of the renderer is rounded on its own before it is added, so a
# fused instruction in our code means a target lost -ffp-contract=off.
# Usage: cmake -DOBJDUMP=... -DBINARY=... -P no_fused_multiply_add.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/disassembly_scan.cmake)
scan_disassembly(${OBJDUMP} ${BINARY} "fn?madd|fn?msub|fmla|fmls|fmlal2?|fmlsl2?|bfmla[bt]?" "" offenders count)
if(offenders)
  string(REPLACE ";" "\n  " listed "${offenders}")
  message(FATAL_ERROR "${BINARY}: fused multiply-add instructions in\n  ${listed}")
endif()
if(count EQUAL 0)
  message(FATAL_ERROR "${BINARY}: objdump listed no functions")
endif()
message(STATUS "${BINARY}: no fused multiply-add in ${count} functions")
