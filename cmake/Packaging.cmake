# Installing, and the Debian package.
set(CPACK_PACKAGE_CONTACT "faceid developers <maintainers@users.noreply.example>")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/faceid)
set(built_docs ${CMAKE_BINARY_DIR}/docs)

install(FILES ${PROJECT_SOURCE_DIR}/dist/faceid.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# What software centres list: the AppStream metadata.
install(FILES ${PROJECT_SOURCE_DIR}/dist/io.github.faceid_developers.faceid.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/dist/faceid.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNG sizes drawn by cmake/Icons.cmake.
get_property(icon_dir GLOBAL PROPERTY FACEID_ICON_DIR)
install(DIRECTORY ${icon_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/people ${PROJECT_SOURCE_DIR}/samples/probes
        DESTINATION ${CMAKE_INSTALL_DATADIR}/faceid/samples)
install(FILES ${PROJECT_SOURCE_DIR}/samples/train.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/faceid/samples)

# Every manual page in dist/man, compressed as Debian keeps them (gzip -9n:
# no name or time stamp, so a rebuild gives the same bytes).
file(GLOB man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dist/man/*.1)
set(compressed_docs)
function(faceid_gzip source target)
  add_custom_command(
    OUTPUT ${target}
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${target}
    DEPENDS ${source}
    VERBATIM)
endfunction()
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  faceid_gzip(${page} ${built_docs}/man1/${name}.gz)
  list(APPEND compressed_docs ${built_docs}/man1/${name}.gz)
  install(FILES ${built_docs}/man1/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
faceid_gzip(${PROJECT_SOURCE_DIR}/dist/changelog ${built_docs}/changelog.gz)
list(APPEND compressed_docs ${built_docs}/changelog.gz)
add_custom_target(faceid_docs ALL DEPENDS ${compressed_docs})
install(FILES ${built_docs}/changelog.gz DESTINATION ${doc_dir})

# The machine-readable copyright file, with the licence text of LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: expected a copyright line, a blank line and the licence text")
endif()
set(FACEID_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" licence_text)
# Continuation lines start with a space; an empty line is a lone dot.
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
set(FACEID_LICENSE_TEXT " ${licence_text}")
configure_file(${PROJECT_SOURCE_DIR}/dist/copyright.in ${built_docs}/copyright @ONLY)
install(FILES ${built_docs}/copyright DESTINATION ${doc_dir})

set(CPACK_PACKAGE_NAME faceid)
set(CPACK_PACKAGE_VENDOR "faceid developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Face identification exercise for a pattern-recognition course")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY faceid)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs are stripped in the package; their symbols go to the
# separate faceid-dbgsym package (a .ddeb), found by build id.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebugPackage.cmake)
# Chinese captions need a font with CJK coverage; Qt needs a platform plugin;
# the dialogs speak the locale's language with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-qpa-plugins, qt6-translations-l10n")
# On a Wayland desktop the window runs natively with it, sharp on a scaled
# screen; without it, through XWayland. Metafiles' Symbol text (formulas) is
# drawn in OpenSymbol.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-opensymbol")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lists pictures of people in a data file, trains on them, and names the\nperson a picture shows by the nearest of 20 eigenvector features.\nIncludes faceid-inspect, which prints what the program reads of a picture,\nand faceid-identify, which names many probes at once and measures how well\nthe features tell the people of a data set apart.")
include(CPack)
