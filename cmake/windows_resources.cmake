# The Windows programs' resources: the icon Explorer, the taskbar and the
# Apps list show (Qt's windows take it too: it looks for IDI_ICON1), and the
# version block Windows shows in a file's properties and checks an update
# against. The numbers come from project(), once; scripts/windows-build reads
# them back from every program it ships.
if(WIN32)
  enable_language(RC)
endif()

# vireo_windows_resources(TARGET DESCRIPTION): DESCRIPTION is what Windows
# shows as the program's name (Task Manager, the file's properties). Nothing
# elsewhere.
function(vireo_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(VIREO_RC_NAME "${target}")
  set(VIREO_RC_DESCRIPTION "${description}")
  set(VIREO_RC_ICON "${PROJECT_SOURCE_DIR}/assets/icons/vireo_app.ico")
  # A version without a fourth number has a 0 there.
  set(VIREO_RC_TWEAK "${PROJECT_VERSION_TWEAK}")
  if(VIREO_RC_TWEAK STREQUAL "")
    set(VIREO_RC_TWEAK 0)
  endif()
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  # The icon is read when the resource is compiled: a new icon rebuilds it.
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${VIREO_RC_ICON}")
endfunction()
