# The Debian package: CPack's DEB generator over the install rules of
# dist/CMakeLists.txt, under /usr. scripts/package makes it from a Release
# build into build/package/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME replivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Replivo developers")
set(CPACK_PACKAGE_CONTACT "Replivo developers <replivo@packages.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Russian texts, so that the folder dialog speaks the window's
# language; the program runs without them, in English dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# The first line is the synopsis; CPack indents the rest and marks the empty
# line as Debian's paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "one-way update of a folder tree from another
Replivo brings a destination folder tree up to date from a source folder
tree: it copies every file that the destination lacks or holds in an older
version and creates the destination's folders, and never deletes anything.
Each copy is written beside its destination and renamed into place, so an
interrupted update never leaves a partial file.

The package holds the window program replivo and the terminal command
replivo-update.")
include(CPack)
