# Reads the module's PE tables with objdump and fails unless it exports exactly
# vxDLLApplyEffect (ordinal 1) and vxDLLGetEffInfo (ordinal 2) by name, imports only
# from kestra.dll (GetKESTRAInstance, by name), USER32, KERNEL32 and the C runtime.
# Usage: cmake -DOBJDUMP=... -DMODULE=.../tubeoff.dll -P pe_tables.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump -p ${MODULE} failed")
endif()

set(problems "")

# Imports: one "DLL Name:" line per imported library.
string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${headers}")
set(imported "")
foreach(line IN LISTS dll_lines)
  string(REGEX REPLACE "DLL Name: " "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND imported ${name})
endforeach()
list(SORT imported)
if(NOT imported STREQUAL "kernel32.dll;kestra.dll;msvcrt.dll;user32.dll")
  string(APPEND problems "imports from [${imported}], expected kernel32.dll, kestra.dll, msvcrt.dll, user32.dll\n")
endif()
string(REGEX MATCH "DLL Name: kestra\\.dll\n[^\n]*\n([^\n]+\n)+" kestra_block "${headers}")
string(REGEX MATCHALL "\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_][A-Za-z0-9_@]*" kestra_names "${kestra_block}")
list(LENGTH kestra_names kestra_count)
if(NOT kestra_count EQUAL 1 OR NOT kestra_block MATCHES "[0-9] +GetKESTRAInstance\n")
  string(APPEND problems "kestra.dll imports: ${kestra_block}\n")
endif()

# Exports: the address table with its ordinals, and the name table.
if(NOT headers MATCHES "Ordinal Base[ \t]+1\n")
  string(APPEND problems "ordinal base is not 1\n")
endif()
string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\]" ordinals "${headers}")
if(NOT ordinals MATCHES "^\\+base\\[ +1\\];\\+base\\[ +2\\]$")
  string(APPEND problems "export address table holds [${ordinals}], expected ordinals 1 and 2\n")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(\t[^\n]+\n)+" name_table "${headers}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" named "${name_table}")
string(REGEX REPLACE " +" " " named "${named}")
if(NOT named STREQUAL "[ 0] vxDLLApplyEffect;[ 1] vxDLLGetEffInfo")
  string(APPEND problems "named exports [${named}], expected vxDLLApplyEffect at ordinal 1 and vxDLLGetEffInfo at 2\n")
endif()

if(problems)
  message(FATAL_ERROR "${MODULE}:\n${problems}")
endif()
message(STATUS "${MODULE}: exports vxDLLApplyEffect@1 vxDLLGetEffInfo@2; imports ${imported}")
