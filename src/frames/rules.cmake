# The frame capture's Windows part reads event properties through TDH and
# drives event tracing through advapi32.
if(WIN32)
  target_link_libraries(vorflux_winlib PUBLIC tdh advapi32)
endif()
