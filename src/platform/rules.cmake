# Windows timing harness of the platform layer (Google Benchmark does not run
# in the cross build): `cmake --build <win dir> --target vorflux_platform_bench`,
# then run it under Wine with a display.
if(WIN32)
  add_executable(vorflux_platform_bench EXCLUDE_FROM_ALL
    "${CMAKE_SOURCE_DIR}/bench/win/platform_win_bench.cpp")
  target_compile_options(vorflux_platform_bench PRIVATE ${VORFLUX_WARNINGS})
  target_link_libraries(vorflux_platform_bench PRIVATE vorflux_core)
  target_link_options(vorflux_platform_bench PRIVATE ${win_link_flags} -municode)
endif()
