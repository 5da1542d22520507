# Generates the CRC catalogue's C++ rows from catalogue.tsv into the build tree and makes them
# visible to `target`'s sources.
function(kelvo_crc_catalogue_rows target)
    set(tsv ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/catalogue.tsv)
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/catalogue_rows.cmake)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/crc_catalogue)
    set(rows ${dir}/crc_catalogue_rows.inc)
    file(MAKE_DIRECTORY ${dir})
    add_custom_command(OUTPUT ${rows}
        COMMAND ${CMAKE_COMMAND} -DIN=${tsv} -DOUT=${rows} -P ${script}
        DEPENDS ${tsv} ${script}
        COMMENT "Generating the CRC catalogue rows")
    target_sources(${target} PRIVATE ${rows})
    target_include_directories(${target} PRIVATE ${dir})
endfunction()
