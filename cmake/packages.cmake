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

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/KEL\\\\.DAT")

include(CPack)
