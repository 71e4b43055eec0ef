# Embeds a file's bytes into a library as a generated C++ source:
#   orvandel_embed_resource(<target> <NAME> <file>)
# defines orv::resources::<NAME> (const unsigned char[], 0-terminated) and <NAME>_size in namespace
# orv::resources. The file is regenerated whenever the input changes.
function(orvandel_embed_resource target name file)
  set(_in ${PROJECT_SOURCE_DIR}/${file})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/generated/Resource_${name}.cpp)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${_in} -DOUT=${_out} -DNAME=${name}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResource.cmake
    DEPENDS ${_in} ${PROJECT_SOURCE_DIR}/cmake/EmbedResource.cmake
    COMMENT "Embedding resource ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
endfunction()

# Script mode: write OUT from IN.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED IN)
  file(READ ${IN} _hex HEX)
  string(LENGTH "${_hex}" _len)
  math(EXPR _size "${_len} / 2")
  # Line breaks every 32 bytes keep the generated file readable by tools.
  string(REPEAT "[0-9a-f]" 64 _line)
  string(REGEX REPLACE "(${_line})" "\\1\n" _hex "${_hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  file(WRITE ${OUT}.tmp
    "// Generated from ${IN}; do not edit.\n"
    "#include <cstddef>\n"
    "namespace orv::resources {\n"
    "extern const unsigned char ${NAME}[];\n"
    "extern const std::size_t ${NAME}_size;\n"
    "const unsigned char ${NAME}[] = {\n${_bytes}0};\n"
    "const std::size_t ${NAME}_size = ${_size};\n"
    "}  // namespace orv::resources\n")
  file(RENAME ${OUT}.tmp ${OUT})
endif()
