# The Debian package (cpack -G DEB, run by scripts/package): the agent and the
# preview's renderer side by side in /usr/lib/vireo-agent, since the agent
# starts the renderer from its own folder; /usr/bin/vireo-agent links to the
# agent (Qt finds the agent's folder through /proc/self/exe, so the link does
# not hide the renderer). Beside them the menu entry, the icon, a start at
# login for every user with --background, the manual page and the copyright.

include(GNUInstallDirs)

set(VIREO_PACKAGE_MAINTAINER "Vireo <soporte@vireo.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(VIREO_LIBEXEC "lib/vireo-agent")
set(packaging "${PROJECT_SOURCE_DIR}/packaging/linux")
set(staged "${PROJECT_BINARY_DIR}/packaging")

install(TARGETS vireo-agent RUNTIME DESTINATION ${VIREO_LIBEXEC})
if(TARGET vireo-preview)
  install(TARGETS vireo-preview RUNTIME DESTINATION ${VIREO_LIBEXEC})
endif()
# Stripped by cpack (CPACK_STRIP_FILES); the compiler's .comment and .note
# sections, which strip keeps, go as well, as Debian's own tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB programs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VIREO_LIBEXEC}/*\")
    foreach(program IN LISTS programs)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")
file(MAKE_DIRECTORY "${staged}")
file(CREATE_LINK "../${VIREO_LIBEXEC}/vireo-agent" "${staged}/vireo-agent" SYMBOLIC)
install(FILES "${staged}/vireo-agent" DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES "${packaging}/vireo-agent.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Absolute: the package's configuration lives in /etc whatever the prefix.
install(FILES "${packaging}/vireo-agent-autostart.desktop" DESTINATION /etc/xdg/autostart
        RENAME vireo-agent.desktop)
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${size}x${size}/vireo-agent.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The changelog and the manual page go compressed, without a time stamp in the
# gzip header, so that the same sources give the same package.
foreach(page changelog vireo-agent.1)
  configure_file("${packaging}/${page}.in" "${staged}/${page}" @ONLY)
  execute_process(COMMAND gzip -9nf "${staged}/${page}" RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip ${staged}/${page} failed")
  endif()
endforeach()
install(FILES "${packaging}/copyright" "${staged}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${staged}/vireo-agent.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${packaging}/lintian-overrides" DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME vireo-agent)

# cpack installs what is already built: scripts/package builds just the two
# programs, and the package test packs the test build as it stands, instead
# of building the whole tree (tools, benchmarks, tests) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vireo-agent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${VIREO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print agent for a shop's point-of-sale server")
set(CPACK_PACKAGE_DESCRIPTION
    "Pairs once with the shop's point-of-sale server by a one-time code, then
polls it for printer jobs and prints them on the network thermal printers,
from the notification area. Its window manages the printers, the ticket
templates and the print policies, in Spanish and Catalan.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: the Secret Service
# client behind the keychain library (the pairing's token is kept there) and
# CUPS for the printer bridge, libzip for the diagnostics bundle.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsecret-1-0, libcups2, libzip4")
# A Secret Service to keep the token in, and Qt's own dialog texts in Spanish
# and Catalan.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${packaging}/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
