# The desktop program's files on a Linux desktop: the program, its menu entry
# and icon (which also associates it with wave files), its AppStream
# description, the tips and the user guide.
include(GNUInstallDirs)
if(TARGET korvi)
  install(TARGETS korvi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES resources/io.korvi.Korvi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/io.korvi.Korvi.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES resources/io.korvi.Korvi.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/Korvitips.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/korvi)
install(DIRECTORY help DESTINATION ${CMAKE_INSTALL_DATADIR}/korvi)
