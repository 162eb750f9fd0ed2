# The manual page goes with the program: `cmake --install` puts kel into
# bin/ (top CMakeLists) and kel.6 into share/man/man6/ (games).
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/kel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
