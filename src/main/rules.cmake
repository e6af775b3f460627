# Icons and the 64x64 window-icon pixels are drawn at build time.
vorflux_host_tool(make_icons tools/icons/make_icons.cpp)
set(icon_dir "${VORFLUX_GEN}/icons")
set(icon_outputs "${icon_dir}/vorflux.ico" "${icon_dir}/tray_idle.ico" "${icon_dir}/tray_game.ico"
  "${icon_dir}/logo_rgba.inc")
add_custom_command(OUTPUT ${icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${icon_dir}"
  COMMAND "${VORFLUX_TOOL_make_icons}" "${icon_dir}"
  DEPENDS "${VORFLUX_TOOL_make_icons}"
  COMMENT "Drawing icons")
add_custom_target(vorflux_icons DEPENDS ${icon_outputs})
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/app/logo.cpp" PROPERTIES
  OBJECT_DEPENDS "${icon_dir}/logo_rgba.inc")
add_dependencies(vorflux_core vorflux_icons)

if(WIN32)
  set(rc "${CMAKE_SOURCE_DIR}/src/main/win/vorflux.rc")
  set_source_files_properties("${rc}" PROPERTIES
    OBJECT_DEPENDS "${icon_outputs};${CMAKE_SOURCE_DIR}/src/main/win/vorflux.manifest")
  target_include_directories(vorflux PRIVATE "${icon_dir}" "${CMAKE_SOURCE_DIR}/src/main/win")
endif()
