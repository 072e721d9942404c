# Decompresses the PCF font and writes it as a C++ byte array.
execute_process(COMMAND gzip -dc ${INPUT} OUTPUT_FILE ${OUTPUT}.pcf RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot decompress ${INPUT}")
endif()
file(READ ${OUTPUT}.pcf hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; Terminus Font, SIL Open Font License 1.1.\n"
  "#include <cstddef>\n#include <cstdint>\n"
  "namespace korvep {\nextern const std::uint8_t kCellFontData[] = {${bytes}};\n"
  "extern const std::size_t kCellFontSize = ${size};\n}\n")
file(REMOVE ${OUTPUT}.pcf)
