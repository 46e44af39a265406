# Installing, and the Debian package.
install(FILES ${PROJECT_SOURCE_DIR}/dist/faceid.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/faceid.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNG sizes drawn by cmake/Icons.cmake.
get_property(icon_dir GLOBAL PROPERTY FACEID_ICON_DIR)
install(DIRECTORY ${icon_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/people ${PROJECT_SOURCE_DIR}/samples/probes
        DESTINATION ${CMAKE_INSTALL_DATADIR}/faceid/samples)
install(FILES ${PROJECT_SOURCE_DIR}/samples/train.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/faceid/samples)

set(CPACK_PACKAGE_NAME faceid)
set(CPACK_PACKAGE_VENDOR "faceid developers")
set(CPACK_PACKAGE_CONTACT "faceid developers <maintainers@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Face identification exercise for a pattern-recognition course")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY faceid)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese captions need a font with CJK coverage; Qt needs a platform plugin;
# the dialogs speak the locale's language with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lists pictures of people in a data file, trains on them, and names the\n person a picture shows by the nearest of 20 eigenvector features.\n Includes faceid-inspect, which prints what the program reads of a picture.")
include(CPack)
