# Embeds the typefaces from the installed packages (nothing committed), at
# every weight the text styles use (typography.cpp): a weight left out is
# drawn from a neighbouring face, or made up by the font system.
# Manrope and the Material icon font from Debian, IBM Plex Sans and Mono from
# the npm registry (.cache/fonts, filled by scripts/install-deps). On Linux a
# missing file is left out and the theme falls back to the system's fonts;
# a Windows build fails without it.
set(VIREO_FONT_CANDIDATES
  /usr/share/fonts/truetype/manrope/Manrope-Regular.ttf
  /usr/share/fonts/truetype/manrope/Manrope-SemiBold.ttf
  /usr/share/fonts/truetype/manrope/Manrope-Bold.ttf
  /usr/share/fonts/truetype/manrope/Manrope-ExtraBold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-400-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-500-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-600-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-sans/files/ibm-plex-sans-latin-700-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2
  ${PROJECT_SOURCE_DIR}/.cache/fonts/node_modules/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-600-normal.woff2
)

# Windows loads TrueType and OpenType files only: there the IBM Plex faces
# are embedded as the TrueType files their WOFF copies wrap, unpacked at
# configure time.
if(WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
function(vireo_windows_font woff2 out_var)
  string(REGEX REPLACE "\\.woff2$" ".woff" woff "${woff2}")
  get_filename_component(name "${woff2}" NAME_WE)
  set(ttf "${CMAKE_BINARY_DIR}/fonts/${name}.ttf")
  if(EXISTS "${woff}" AND "${woff}" IS_NEWER_THAN "${ttf}")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/fonts")
    execute_process(COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/woff_to_ttf.py" "${woff}" "${ttf}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not unpack ${woff}")
    endif()
  endif()
  set(${out_var} "${ttf}" PARENT_SCOPE)
endfunction()

function(vireo_add_fonts target)
  set(entries "")
  foreach(font IN LISTS VIREO_FONT_CANDIDATES)
    if(WIN32 AND font MATCHES "\\.woff2$" AND EXISTS "${font}")
      vireo_windows_font("${font}" font)
    endif()
    if(EXISTS "${font}")
      get_filename_component(name "${font}" NAME)
      string(APPEND entries "    <file alias=\"${name}\">${font}</file>\n")
      # Configured again if it goes away.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${font}")
    elseif(WIN32)
      # Windows has none of these faces, and a family it cannot find is drawn
      # in a serif: a Windows build never ships without them.
      message(FATAL_ERROR "font not found: ${font} (scripts/install-deps installs it)")
    else()
      message(STATUS "font not found, falling back to the system's: ${font}")
      # Configured again when it turns up (installed after this configure):
      # its nearest existing folder changes then.
      get_filename_component(folder "${font}" DIRECTORY)
      while(NOT EXISTS "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
      endwhile()
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}")
    endif()
  endforeach()
  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/vireo_fonts.qrc")
  # Written only when its contents change: the resource file's time stamp is
  # an input of every target's code generators in this directory, so a fresh
  # one on each configure would rebuild the fonts and relink the agent.
  file(CONFIGURE OUTPUT "${qrc}"
       CONTENT "<RCC>\n  <qresource prefix=\"/fonts\">\n${entries}  </qresource>\n</RCC>\n" @ONLY)
  target_sources(${target} PRIVATE "${qrc}")
  set_target_properties(${target} PROPERTIES AUTORCC ON)
endfunction()
