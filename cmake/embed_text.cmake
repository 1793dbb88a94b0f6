# Script of nimbra_embed_text: writes OUTPUT, a .cpp that defines nimbra::CONSTANT as the text of
# INPUT in a raw string literal.
file(READ ${INPUT} text)
# Carriage returns are dropped: a checkout with CR LF line ends gives the same text.
string(REPLACE "\r" "" text "${text}")
set(delimiter "nimbra_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's end \")${delimiter}\"")
endif()
file(WRITE ${OUTPUT}
     "// Made at build time from ${INPUT}: edit that file, not this one.\n"
     "#include <string_view>\n"
     "\n"
     "namespace nimbra {\n"
     "extern const std::string_view ${CONSTANT};\n"
     "const std::string_view ${CONSTANT} = R\"${delimiter}(${text})${delimiter}\";\n"
     "}  // namespace nimbra\n")
