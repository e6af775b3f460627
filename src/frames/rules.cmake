# The frame capture's Windows part drives event tracing through advapi32; TDH
# is looked up at run time.
if(WIN32)
  target_link_libraries(vorflux_core PUBLIC advapi32)
endif()
