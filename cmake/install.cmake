# `cmake --install` puts kel and kel-solve into games/ under the prefix
# (Debian's place for games: /usr/games, /usr/local/games; set
# KEL_INSTALL_GAMESDIR=bin for a prefix whose games/ is not on the PATH),
# both manual pages into the games section of the manual, and into the
# documentation folder the licence, as the copyright file, and the
# changelog.
include(GNUInstallDirs)
set(KEL_INSTALL_GAMESDIR games CACHE STRING "Folder under the prefix for kel and kel-solve")

install(TARGETS kel kel-solve RUNTIME DESTINATION ${KEL_INSTALL_GAMESDIR})

# FILE of the build folder compressed beside it (FILE.gz) when gzip is at
# hand, as man and Debian's documentation folders take them; the name of
# what to install goes to the variable OUT.
find_program(KEL_GZIP gzip)
set(KEL_INSTALLED_DOCUMENTS)
function(kel_compressed file out)
  if(KEL_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${file}.gz
                       COMMAND ${KEL_GZIP} -9nkf ${file}
                       DEPENDS ${PROJECT_BINARY_DIR}/${file}
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
    set(${out} ${PROJECT_BINARY_DIR}/${file}.gz PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_BINARY_DIR}/${file} PARENT_SCOPE)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)

# The manual pages carry the project's version and the date of the
# release, and kel's the place of the shared library.
if(KEL_SHARED_DATA_FILE)
  set(KEL_MANUAL_SHARED_FILE ${KEL_SHARED_DATA_FILE})
  set(KEL_MANUAL_SHARED_NOTE "This build's is\n.IR ${KEL_SHARED_DATA_FILE} .")
else()
  set(KEL_MANUAL_SHARED_FILE /var/games/kel/KEL.DAT)
  set(KEL_MANUAL_SHARED_NOTE "This build names none: every library is a KEL.DAT of the current directory.")
endif()
foreach(page kel kel-solve)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.6.in ${PROJECT_BINARY_DIR}/${page}.6 @ONLY)
  kel_compressed(${page}.6 installed)
  install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  list(APPEND KEL_INSTALLED_DOCUMENTS ${installed})
endforeach()

kel_compressed(changelog installed)
install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(APPEND KEL_INSTALLED_DOCUMENTS ${installed})
add_custom_target(kel_documents ALL DEPENDS ${KEL_INSTALLED_DOCUMENTS})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
