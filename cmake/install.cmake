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

# What Debian asks of every package: its license, as a machine-readable copyright file, its
# changelog, and a manual page for the command, both compressed as Debian compresses them, with
# no name or time inside that would differ between builds.
set(debian_docs ${CMAKE_BINARY_DIR}/debian-docs)
configure_file(data/datdesk.1.in ${debian_docs}/datdesk.1 @ONLY)
configure_file(data/changelog ${debian_docs}/changelog COPYONLY)
foreach(doc datdesk.1 changelog)
  add_custom_command(OUTPUT ${debian_docs}/${doc}.gz
    COMMAND gzip -9nkf ${doc}
    DEPENDS ${debian_docs}/${doc}
    WORKING_DIRECTORY ${debian_docs})
endforeach()
add_custom_target(debian_docs ALL DEPENDS ${debian_docs}/datdesk.1.gz ${debian_docs}/changelog.gz)
install(FILES ${debian_docs}/datdesk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/copyright ${debian_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/datdesk)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME datdesk)
set(CPACK_PACKAGE_VERSION ${DATDESK_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Make dat files and custom game lists for emulators")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "DatDesk scans a folder of zip archives into a dat file with its own dat
tool, and edits custom game lists kept in custom.lst. The datdesk command
starts it from the user's folder ~/DatDesk, made on the first start: the dat
files are written there, and a datutil.exe put there in place of the packaged
dat tool is used instead.")
set(CPACK_PACKAGE_CONTACT "DatDesk maintainers <maintainers@datdesk.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries do not name the plugin that puts windows on the screen, nor the fonts the
# chooser's layout was measured with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
include(CPack)
