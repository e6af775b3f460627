# Windows floor program of the self-test's overhead figures (not built by
# default): `cmake --build <win dir> --target vorflux_selftest_floor`; the
# overhead mode of tests/wine/selftest_run.sh runs it beside the self-test.
if(WIN32)
  add_executable(vorflux_selftest_floor EXCLUDE_FROM_ALL
    "${CMAKE_SOURCE_DIR}/bench/win/selftest_floor_win.cpp")
  target_compile_options(vorflux_selftest_floor PRIVATE ${VORFLUX_WARNINGS})
  target_compile_definitions(vorflux_selftest_floor PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0A00)
  target_link_options(vorflux_selftest_floor PRIVATE ${win_link_flags} -municode)
endif()
