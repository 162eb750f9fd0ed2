# `cmake --install` puts kel and kel-solve into games/ under the prefix
# (Debian's place for games: /usr/games, /usr/local/games; set
# KEL_INSTALL_GAMESDIR=bin for a prefix whose games/ is not on the PATH),
# both manual pages into the games section of the manual, and the licence
# and the changelog into the package's documentation folder, the licence
# as its copyright file.
include(GNUInstallDirs)
set(KEL_INSTALL_GAMESDIR games CACHE STRING "Folder under the prefix for kel and kel-solve")

install(TARGETS kel kel-solve RUNTIME DESTINATION ${KEL_INSTALL_GAMESDIR})

# The manual pages carry the project's version; compressed for the manual's
# folder when gzip is at hand, as man finds either.
find_program(KEL_GZIP gzip)
set(KEL_MANUAL_PAGES)
foreach(page kel kel-solve)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.6.in ${PROJECT_BINARY_DIR}/${page}.6 @ONLY)
  if(KEL_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${page}.6.gz
                       COMMAND ${KEL_GZIP} -9nkf ${page}.6
                       DEPENDS ${PROJECT_BINARY_DIR}/${page}.6
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
    list(APPEND KEL_MANUAL_PAGES ${PROJECT_BINARY_DIR}/${page}.6.gz)
  else()
    list(APPEND KEL_MANUAL_PAGES ${PROJECT_BINARY_DIR}/${page}.6)
  endif()
endforeach()
add_custom_target(kel_manual_pages ALL DEPENDS ${KEL_MANUAL_PAGES})
install(FILES ${KEL_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
