# Pages: the link opener goes through the desktop shell's COM objects.
if(WIN32)
  target_link_libraries(vorflux_winlib PUBLIC ole32 oleaut32 uuid)
endif()

# A stand-in game for the window tests: a large foreground window that
# presents with Direct3D 11.
if(WIN32)
  add_executable(vorflux_stand_in WIN32 "${CMAKE_SOURCE_DIR}/tools/stand_in_game/stand_in_game.cpp")
  target_compile_options(vorflux_stand_in PRIVATE ${VORFLUX_WARNINGS})
  target_compile_definitions(vorflux_stand_in PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(vorflux_stand_in PRIVATE d3d11 dxgi)
  target_link_options(vorflux_stand_in PRIVATE ${win_link_flags} -municode)
endif()
if(WIN32)
  function(_vorflux_stand_in_test_rules)
    add_dependencies(vorflux_tests vorflux_stand_in)
  endfunction()
  cmake_language(DEFER CALL _vorflux_stand_in_test_rules)
endif()
