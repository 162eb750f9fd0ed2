# Packages from a build folder: `cpack -G DEB` (kel_VERSION_ARCH.deb, for
# /usr) and `cpack -G TGZ`, both of what `cmake --install` puts in place,
# with the programs stripped.
set(CPACK_PACKAGE_NAME kel)
set(CPACK_PACKAGE_VENDOR "The KEL authors")
set(CPACK_PACKAGE_CONTACT "${KEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number puzzle for the text terminal: put the bars in order")
# The long description, in lines as the package's control file keeps them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A row of the values 1 to 10 stands on the board as ten bars. Reverse the\n"
       "first k bars (k = 2 to 10) until the row reads 1 to 10, in as few moves as\n"
       "you can. The game keeps a library of up to 999 problems with their records\n"
       "in a Shift-JIS text file, KEL.DAT, in the current directory; its screens\n"
       "are in Japanese. kel-solve tells the fewest moves for any problem and how\n"
       "far each record is from them.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# A build with a shared library (KEL_SHARED_DATA_FILE) sets it up when the
# package is configured: kel set-group-id games (2755 root:games, through
# dpkg-statoverride, so that dpkg keeps it on upgrades and an administrator
# may change it), the folder root:games 0755 and the file root:games 0664.
# Removing the package keeps the records; purging removes them.
if(KEL_SHARED_DATA_FILE)
  # The DEB's prefix (CPack's default for it: /usr).
  set(KEL_DEB_PREFIX /usr)
  if(CPACK_PACKAGING_INSTALL_PREFIX)
    set(KEL_DEB_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
  endif()
  set(KEL_INSTALLED_GAME ${KEL_DEB_PREFIX}/${KEL_INSTALL_GAMESDIR}/kel)
  get_filename_component(KEL_SHARED_DATA_FOLDER ${KEL_SHARED_DATA_FILE} DIRECTORY)
  foreach(script postinst postrm)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in ${PROJECT_BINARY_DIR}/debian/${script} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                    WORLD_EXECUTE)
    list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/${script})
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nThis build keeps one library for everyone on the machine, in\n"
         "${KEL_SHARED_DATA_FILE}; kel is installed set-group-id games to write it.")
endif()

# The archives' times are the release's (KEL_SOURCE_DATE_EPOCH), not the
# build's: cpack reads SOURCE_DATE_EPOCH, set here for its run unless the
# caller set it.
file(WRITE ${PROJECT_BINARY_DIR}/cpack_release_date.cmake
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${KEL_SOURCE_DATE_EPOCH})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_release_date.cmake)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/KEL\\\\.DAT")

include(CPack)
