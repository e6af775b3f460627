# Pages: the link opener goes through the desktop shell's COM objects.
if(WIN32)
  target_link_libraries(vorflux_core PUBLIC ole32 oleaut32 uuid)
endif()

# The page gallery (a tool of the tests): the real page code on fixture
# states over the tests' fake machine, in the real window.
if(WIN32)
  add_executable(vorflux_page_gallery WIN32
    "${CMAKE_SOURCE_DIR}/tools/page_gallery/page_gallery.cpp"
    "${CMAKE_SOURCE_DIR}/tests/support/fake_ops.cpp"
    "${CMAKE_SOURCE_DIR}/src/toolkit/win/fonts.rc")
  target_include_directories(vorflux_page_gallery PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_options(vorflux_page_gallery PRIVATE ${VORFLUX_WARNINGS})
  target_compile_definitions(vorflux_page_gallery PRIVATE VORFLUX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(vorflux_page_gallery PRIVATE vorflux_core)
  target_link_options(vorflux_page_gallery PRIVATE ${win_link_flags} -municode)
  function(_vorflux_page_gallery_test_rules)
    add_dependencies(vorflux_tests vorflux_page_gallery)
  endfunction()
  cmake_language(DEFER CALL _vorflux_page_gallery_test_rules)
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
