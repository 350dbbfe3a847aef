# What `cmake --install` puts where, and the Debian package CPack makes of it:
# the game and its data, the runtime's program runner, the server-list
# service, a desktop entry and icons.
include(GNUInstallDirs)

install(TARGETS kamiro trelm-run kamiro-listd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The data folder as generated; screenshots taken in the build tree stay behind.
install(DIRECTORY ${TRELM_DATA_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kamiro-vesta/data
        PATTERN shots EXCLUDE)
install(DIRECTORY ${KAMIRO_ICONS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/kamiro-vesta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/kamiro-listd.service DESTINATION ${CMAKE_INSTALL_DATADIR}/kamiro-vesta)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kamiro-vesta)
set(CPACK_PACKAGE_VENDOR "The Trelm developers")
set(CPACK_PACKAGE_CONTACT "The Trelm developers <trelm@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D marbles game for one to four players, on the Trelm runtime")
set(CPACK_PACKAGE_DESCRIPTION "Kamiro Vesta: knock marbles out of the field, pass the three rings or push \
marbles into the ring, against friends at one computer, the computer or over the network. With the Trelm \
runtime's program runner and the game's server-list service.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Loaded at run time, so the library scan cannot see them: the GL drivers, a
# font, and the libraries the runtime opens on first use (cmake/LazyLibraries.cmake).
get_property(lazy_packages GLOBAL PROPERTY TRELM_LAZY_PACKAGES)
set(run_time_packages libgl1-mesa-dri libegl-mesa0 libglx-mesa0 fonts-dejavu-core ${lazy_packages})
list(REMOVE_DUPLICATES run_time_packages)
list(JOIN run_time_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
