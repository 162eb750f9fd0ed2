# `cmake --install` puts kel and kel-solve into bin/ and both manual pages
# (docs/*.6) into the games section of the manual.
include(GNUInstallDirs)
install(TARGETS kel kel-solve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/kel.6 ${PROJECT_SOURCE_DIR}/docs/kel-solve.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
