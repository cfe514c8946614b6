# Installing Korvax where Linux expects it, and the Debian package (cpack -G DEB).
#
#   <prefix>/lib/korvax/          the executable and its private folder: drivers, Resource/
#   <prefix>/bin/korvax           a link to it (the program finds its folder through /proc/self/exe)
#   <prefix>/share/applications/  the desktop entry
#   <prefix>/share/icons/hicolor/ the application icon, 48 x 48 and scalable
#   <prefix>/share/metainfo/      the AppStream description
#   <prefix>/share/man/man1/      korvax.1
#   <prefix>/lib/korvax/korvax-helper and its D-Bus service and bus policy, polkit action and rule:
#   the root helper that carries out the card's writes for an ordinary user
#   <prefix>/share/doc/korvax/    copyright and change log
#   <prefix>/share/bash-completion/completions/korvax
set(KORVAX_APP_ID org.korvax.Korvax)
set(KORVAX_PACKAGE_MAINTAINER "Korvax developers <korvax@example.org>"
    CACHE STRING "Maintainer of the Debian package (name and address)")
set(KORVAX_INSTALL_APPDIR lib/korvax)
set(KORVAX_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(KORVAX_DIST_OUT ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${KORVAX_DIST_OUT})

install(TARGETS korvax RUNTIME DESTINATION ${KORVAX_INSTALL_APPDIR})
install(TARGETS korvax-simgpu LIBRARY DESTINATION ${KORVAX_INSTALL_APPDIR})
if(TARGET korvax-nvml)
    install(TARGETS korvax-nvml LIBRARY DESTINATION ${KORVAX_INSTALL_APPDIR})
endif()
install(TARGETS korvax-helper RUNTIME DESTINATION ${KORVAX_INSTALL_APPDIR})
install(DIRECTORY ${KORVAX_OUT_DIR}/Resource DESTINATION ${KORVAX_INSTALL_APPDIR})
# No BIOS/ folder: NVIDIA's nvflash is found in $XDG_DATA_HOME/korvax/BIOS/ or on the PATH, so nobody
# writes into a folder the package manager owns (the build's own tool only answers the simulated driver).

# A relative link, so the tree works under any prefix and inside the package's staging folder.
file(CREATE_LINK ../${KORVAX_INSTALL_APPDIR}/korvax ${KORVAX_DIST_OUT}/korvax SYMBOLIC)
install(FILES ${KORVAX_DIST_OUT}/korvax DESTINATION bin)

install(FILES ${KORVAX_DIST_DIR}/${KORVAX_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${KORVAX_DIST_DIR}/icons/korvax-48.png
    DESTINATION share/icons/hicolor/48x48/apps RENAME ${KORVAX_APP_ID}.png)
install(FILES ${CMAKE_SOURCE_DIR}/src/res/art/icons/128-app.svg
    DESTINATION share/icons/hicolor/scalable/apps RENAME ${KORVAX_APP_ID}.svg)

configure_file(${KORVAX_DIST_DIR}/${KORVAX_APP_ID}.metainfo.xml.in
    ${KORVAX_DIST_OUT}/${KORVAX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KORVAX_DIST_OUT}/${KORVAX_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The helper's activation file names it by its installed path, known only when installing (the
# package installs under /usr whatever the build was configured for).
install(CODE "
    set(KORVAX_HELPER_PATH \${CMAKE_INSTALL_PREFIX}/${KORVAX_INSTALL_APPDIR}/korvax-helper)
    configure_file(${KORVAX_DIST_DIR}/org.korvax.Helper1.service.in ${KORVAX_DIST_OUT}/org.korvax.Helper1.service @ONLY)
")
install(FILES ${KORVAX_DIST_OUT}/org.korvax.Helper1.service DESTINATION share/dbus-1/system-services)
install(FILES ${KORVAX_DIST_DIR}/org.korvax.Helper1.conf DESTINATION share/dbus-1/system.d)
install(FILES ${KORVAX_DIST_DIR}/${KORVAX_APP_ID}.policy DESTINATION share/polkit-1/actions)
install(FILES ${KORVAX_DIST_DIR}/${KORVAX_APP_ID}.rules DESTINATION share/polkit-1/rules.d
    RENAME 50-${KORVAX_APP_ID}.rules)

# Manual pages ship compressed; -n keeps the archive free of a time stamp.
configure_file(${KORVAX_DIST_DIR}/korvax.1.in ${KORVAX_DIST_OUT}/korvax.1 @ONLY)
execute_process(COMMAND gzip -9nc ${KORVAX_DIST_OUT}/korvax.1
    OUTPUT_FILE ${KORVAX_DIST_OUT}/korvax.1.gz
    RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the manual page")
endif()
install(FILES ${KORVAX_DIST_OUT}/korvax.1.gz DESTINATION share/man/man1)

# Completion of the commands and options for bash, found by bash-completion under the command's name.
install(FILES ${KORVAX_DIST_DIR}/korvax.bash-completion DESTINATION share/bash-completion/completions
    RENAME korvax)

# The package's change log, as Debian keeps it for every package.
configure_file(${KORVAX_DIST_DIR}/changelog.in ${KORVAX_DIST_OUT}/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${KORVAX_DIST_OUT}/changelog
    OUTPUT_FILE ${KORVAX_DIST_OUT}/changelog.gz
    RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the change log")
endif()
install(FILES ${KORVAX_DIST_OUT}/changelog.gz ${KORVAX_DIST_DIR}/copyright DESTINATION share/doc/korvax)

# The Debian package: installed under /usr, dependencies from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME korvax)
set(CPACK_PACKAGE_VENDOR "Korvax developers")
set(CPACK_PACKAGE_CONTACT ${KORVAX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor and overclock an NVIDIA graphics card")
# The summary above is the first line; CPack indents these lines and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvax shows the GPU core and memory clocks of an NVIDIA graphics card as
scrolling graphs and its temperature on a dial, in one small skinned window,
and changes the card's clocks, core voltage, power target, frame-rate target
and fan level, with three profiles per card model.

It ships a simulated card driver (KORVAX_SIM_SCENARIO) to try every function
without an NVIDIA card.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The skin's typeface, requested by name; adduser for the group the install script creates.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, adduser")
# The system bus and polkit start and authorise the helper; without them only root can write.
# Qt's Wayland platform plugin (dpkg-shlibdeps cannot see a plugin): a Wayland-only desktop needs it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus, polkitd, qt6-wayland")
# The install script creates the group korvax. The drivers are the program's private libraries,
# loaded from its own folder: no shared-library registration and no ldconfig call.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KORVAX_DIST_DIR}/postinst ${KORVAX_DIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
