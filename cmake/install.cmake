# Where `cmake --install` puts DatDesk, and the Debian package CPack builds from that.
include(GNUInstallDirs)

set(DATDESK_APP_ID io.github.datdesk.DatDesk)
set(DATDESK_VERSION ${PROJECT_VERSION})

# DatDesk and its dat tool are kept together in lib/datdesk. The `datdesk` command is a
# launcher that starts them through links in the user's own folder, ~/DatDesk, which DatDesk
# then takes as its folder: the tool runs from there and writes the dats there.
install(TARGETS datdesk datutil RUNTIME DESTINATION lib/datdesk)
install(PROGRAMS data/datdesk-launcher.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME datdesk)
install(FILES data/${DATDESK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${DATDESK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/${DATDESK_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The README, with the pictures it shows, tells an installed user where datutil.exe goes and
# where the lists are kept.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/datdesk)
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/datdesk FILES_MATCHING
        PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME datdesk)
set(CPACK_PACKAGE_VERSION ${DATDESK_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Make dat files and custom game lists for emulators")
set(CPACK_PACKAGE_DESCRIPTION
    "DatDesk scans a folder of zip archives into a dat file with its own dat tool,
datutil.exe, and edits custom game lists kept in custom.lst. The datdesk command starts it
from the user's folder ~/DatDesk, made on the first start: the dat files are written there,
and a datutil.exe put there in place of the packaged one is used instead.")
set(CPACK_PACKAGE_CONTACT "DatDesk maintainers <maintainers@datdesk.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries do not name the plugin that puts windows on the screen, nor the fonts the
# chooser's layout was measured with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
include(CPack)
