# Embeds the typefaces from the installed packages (nothing committed):
# Manrope and the Material icon font from Debian, IBM Plex Sans and Mono from
# the npm registry (.cache/fonts, filled by scripts/install-deps). A missing
# file is left out; the theme then falls back to the system's fonts.
set(VIREO_FONT_CANDIDATES
  /usr/share/fonts/truetype/manrope/Manrope-Regular.ttf
  /usr/share/fonts/truetype/manrope/Manrope-SemiBold.ttf
  /usr/share/fonts/truetype/manrope/Manrope-Bold.ttf
  /usr/share/fonts/truetype/manrope/Manrope-ExtraBold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-400-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-600-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-700-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2
)

function(vireo_add_fonts target)
  set(entries "")
  foreach(font IN LISTS VIREO_FONT_CANDIDATES)
    if(EXISTS "${font}")
      get_filename_component(name "${font}" NAME)
      string(APPEND entries "    <file alias=\"${name}\">${font}</file>\n")
    else()
      message(STATUS "font not found, falling back to the system's: ${font}")
    endif()
  endforeach()
  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/vireo_fonts.qrc")
  file(WRITE "${qrc}" "<RCC>\n  <qresource prefix=\"/fonts\">\n${entries}  </qresource>\n</RCC>\n")
  target_sources(${target} PRIVATE "${qrc}")
  set_target_properties(${target} PROPERTIES AUTORCC ON)
endfunction()
