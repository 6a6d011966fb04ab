# harix_known_dumps_table(TARGET DATA_FILE SYMBOL): builds the data file of
# a console's built-in list of known dumps into TARGET as a constant
# BuiltInKnownDumps named SYMBOL (cmake/KnownDumpsTable.cmake, at build time).
function(harix_known_dumps_table target data symbol)
  get_filename_component(name "${data}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/KnownDumps_${name}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DIN=${data} -DOUT=${out} -DSYMBOL=${symbol}
            -P "${CMAKE_SOURCE_DIR}/cmake/KnownDumpsTable.cmake"
    DEPENDS "${data}" "${CMAKE_SOURCE_DIR}/cmake/KnownDumpsTable.cmake"
    COMMENT "Building the built-in list of known dumps from ${name}.tsv"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
