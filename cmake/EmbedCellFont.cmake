# Embeds the Terminus 8x16 bitmap font (SIL OFL 1.1, Debian's xfonts-terminus) as a byte array.
# The font is read with FreeType at run time; only the bytes are compiled in.
set(KORVEP_CELL_FONT_SOURCE "/usr/share/fonts/X11/misc/ter-u16n_iso-8859-1.pcf.gz"
    CACHE FILEPATH "The 8x16 PCF cell font embedded into korvep")
if(NOT EXISTS ${KORVEP_CELL_FONT_SOURCE})
  message(FATAL_ERROR "cell font ${KORVEP_CELL_FONT_SOURCE} not found: run scripts/setup")
endif()
set(KORVEP_CELL_FONT_CPP ${CMAKE_BINARY_DIR}/generated/cell_font_data.cpp)
add_custom_command(
  OUTPUT ${KORVEP_CELL_FONT_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${KORVEP_CELL_FONT_SOURCE} -DOUTPUT=${KORVEP_CELL_FONT_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/WriteCellFont.cmake
  DEPENDS ${KORVEP_CELL_FONT_SOURCE} ${CMAKE_SOURCE_DIR}/cmake/WriteCellFont.cmake
  COMMENT "Embedding the cell font")
