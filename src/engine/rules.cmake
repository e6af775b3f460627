# The engine benchmark measures tweak states against the tests' in-memory
# SystemOps (tests/support/fake_ops). The bench target is made after the area
# rules run, so the sources are added at the end of configuration.
if(NOT WIN32)
  function(vorflux_engine_bench_uses_fake_ops)
    if(TARGET vorflux_bench)
      target_sources(vorflux_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/fake_ops.cpp")
      target_include_directories(vorflux_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    endif()
  endfunction()
  cmake_language(DEFER CALL vorflux_engine_bench_uses_fake_ops)
endif()
