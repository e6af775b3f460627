# GUI toolkit: Dear ImGui's Windows backends, the built-in fonts and the
# test gallery program (Windows build only).
if(WIN32)
  set(_imgui_backends
    ${VORFLUX_IMGUI_DIR}/backends/imgui_impl_win32.cpp
    ${VORFLUX_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp
    ${VORFLUX_IMGUI_DIR}/backends/imgui_impl_dx12.cpp)
  target_sources(imgui PRIVATE ${_imgui_backends})
  # No gamepad: the backend would otherwise load XInput by name.
  target_compile_definitions(imgui PRIVATE IMGUI_IMPL_WIN32_DISABLE_GAMEPAD)
  # The DX12 backend needs one typedef these headers lack.
  set_source_files_properties(${VORFLUX_IMGUI_DIR}/backends/imgui_impl_dx12.cpp PROPERTIES
    COMPILE_OPTIONS "-include;${CMAKE_SOURCE_DIR}/src/toolkit/win/dx12_decls.hpp")
  # OpenGL, Direct3D 12, DXGI and the shader compiler are loaded at run time.
  target_link_libraries(imgui PUBLIC dwmapi gdi32)

  set(VORFLUX_TOOLKIT_FONTS_RC "${CMAKE_SOURCE_DIR}/src/toolkit/win/fonts.rc")
  file(GLOB _gallery_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/gallery/*.cpp")
  add_executable(vorflux_gallery WIN32 ${_gallery_sources} "${VORFLUX_TOOLKIT_FONTS_RC}")
  target_compile_options(vorflux_gallery PRIVATE ${VORFLUX_WARNINGS})
  target_link_libraries(vorflux_gallery PRIVATE vorflux_core)
  target_link_options(vorflux_gallery PRIVATE ${win_link_flags})

  # The test binary is defined after the area rules: add to it at the end.
  function(_vorflux_toolkit_test_rules)
    target_sources(vorflux_tests PRIVATE "${VORFLUX_TOOLKIT_FONTS_RC}")
    add_dependencies(vorflux_tests vorflux_gallery)
  endfunction()
  cmake_language(DEFER CALL _vorflux_toolkit_test_rules)
endif()
# Yardstick of the window benchmark (bench/win/window_bench.sh, not built by
# default): a minimal Dear ImGui program with the stock Win32 and OpenGL 3
# backends.
if(WIN32)
  add_executable(vorflux_imgui_minimal WIN32 EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/bench/win/imgui_minimal.cpp")
  target_compile_options(vorflux_imgui_minimal PRIVATE ${VORFLUX_WARNINGS})
  target_compile_definitions(vorflux_imgui_minimal PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(vorflux_imgui_minimal PRIVATE imgui opengl32)
  target_link_options(vorflux_imgui_minimal PRIVATE ${win_link_flags} -municode)
  # The same benchmark's headless frames of the page under Wine.
  add_executable(vorflux_frame_bench EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/bench/win/frame_bench_win.cpp"
    "${CMAKE_SOURCE_DIR}/tests/support/fake_ops.cpp")
  target_include_directories(vorflux_frame_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_options(vorflux_frame_bench PRIVATE ${VORFLUX_WARNINGS})
  target_link_libraries(vorflux_frame_bench PRIVATE vorflux_core)
  target_link_options(vorflux_frame_bench PRIVATE ${win_link_flags} -municode)
endif()
