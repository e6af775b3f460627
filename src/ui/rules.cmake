# Pages: the link opener goes through the desktop shell's COM objects.
if(WIN32)
  target_link_libraries(vorflux_winlib PUBLIC ole32 oleaut32 uuid)
endif()
