# Install layout (cmake --install build --prefix P, make install) and the Debian package
# (make package). The programs find share/varnholt/ relative to bin/, so the tree may be moved.
include(GNUInstallDirs)

set(VARNHOLT_ASSETS ${PROJECT_SOURCE_DIR}/assets)
set(VARNHOLT_GENERATED ${PROJECT_BINARY_DIR}/generated)

foreach(program varnholt varnholt-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${VARNHOLT_ASSETS}/template.material ${VARNHOLT_ASSETS}/lit.material ${VARNHOLT_ASSETS}/readme.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/varnholt)
if(VARNHOLT_GUI)
  foreach(lang ${VARNHOLT_LANGUAGES})
    install(FILES ${PROJECT_BINARY_DIR}/bin/locale/${lang}/LC_MESSAGES/varnholt.mo
      DESTINATION ${CMAKE_INSTALL_DATADIR}/varnholt/locale/${lang}/LC_MESSAGES)
  endforeach()
endif()
install(FILES ${VARNHOLT_ASSETS}/varnholt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VARNHOLT_ASSETS}/varnholt-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME varnholt.xml)
install(FILES ${VARNHOLT_ASSETS}/varnholt.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)

# AppStream file and manual pages carry the version.
configure_file(${VARNHOLT_ASSETS}/org.varnholt.Varnholt.metainfo.xml
  ${VARNHOLT_GENERATED}/org.varnholt.Varnholt.metainfo.xml @ONLY)
install(FILES ${VARNHOLT_GENERATED}/org.varnholt.Varnholt.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(page varnholt.1 varnholt-cli.1)
  configure_file(${VARNHOLT_ASSETS}/man/${page}.in ${VARNHOLT_GENERATED}/man/${page} @ONLY)
  install(FILES ${VARNHOLT_GENERATED}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Icons: the SVG as drawn, and PNG sizes rendered from it at build time.
install(FILES ${VARNHOLT_ASSETS}/varnholt.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icon_pngs)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${VARNHOLT_GENERATED}/icons/${size}x${size}/varnholt.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VARNHOLT_GENERATED}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${VARNHOLT_ASSETS}/varnholt.svg
      DEPENDS ${VARNHOLT_ASSETS}/varnholt.svg VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(varnholt_icons ALL DEPENDS ${icon_pngs})
else()
  message(WARNING "rsvg-convert not found: only the scalable icon is installed (scripts/install-deps.sh installs it)")
endif()

# The Debian package: varnholt_<version>_amd64.deb. Library dependencies are computed with
# dpkg-shlibdeps; the rest are what the programs load or start at run time: the M+ fonts, xdg-open
# for the help file, and GL/EGL, which SDL and libepoxy open only when they draw.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnholt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Metasequoia to gameplay3d bundle converter with a 3D preview")
set(CPACK_PACKAGE_DESCRIPTION
  "Varnholt turns 3D models made in Metasequoia (.mqo, .mqoz) into gameplay3d bundles (.gpb 1.2)\n\
with a .material file, shows them in a 3D preview, lists bundles, and draws thumbnails of models\n\
for file managers. varnholt-cli converts, lists and renders from the command line.")
set(CPACK_PACKAGE_CONTACT "Varnholt maintainers <maintainers@users.noreply.c-seed-13aada06.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-mplus, xdg-utils, libgl1, libegl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
