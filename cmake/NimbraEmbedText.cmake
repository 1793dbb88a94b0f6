# nimbra_embed_text(<target> <constant> <file>): compiles a text file of the source tree into
# <target> as `const std::string_view nimbra::<constant>`, so the program carries it and an
# installation cannot lose it (nothing is looked up at run time). The .cpp is made at build time,
# and made again when the file changes. The text is taken as LF lines whatever the checkout's line
# ends are.
set(NIMBRA_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_text.cmake)

function(nimbra_embed_text target constant file)
  get_filename_component(input ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DCONSTANT=${constant}
            -P ${NIMBRA_EMBED_TEXT_SCRIPT}
    DEPENDS ${input} ${NIMBRA_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
