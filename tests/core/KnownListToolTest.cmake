# harix-known-list on a sample software list: its data file must be the one
# the tests' built-in table is made from, byte for byte.
execute_process(COMMAND "${TOOL}" "${LIST}" 0.251 "${OUT}" RESULT_VARIABLE result OUTPUT_VARIABLE said)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "harix-known-list failed (${result}): ${said}")
endif()
if(NOT said MATCHES "Sample cartridges: 8 entries, 5 kept, 1 of several chips, 1 of one chip loaded otherwise, 1 without a dump")
  message(FATAL_ERROR "harix-known-list counted otherwise: ${said}")
endif()
file(READ "${OUT}" written)
file(READ "${EXPECTED}" expected)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "${OUT} differs from ${EXPECTED}")
endif()
