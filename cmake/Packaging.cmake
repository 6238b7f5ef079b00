# Installing and packaging. `cmake --install` (and the package) puts the programs in bin,
# the default beep and the sample circuit with its session in share/kartivo, the desktop
# entry and its icon, and a manual page per program, made at build time by help2man from
# the program's own --help and --version. `make package` builds the Debian package with
# CPack; dpkg-shlibdeps declares its dependencies from the libraries the programs link.
include(GNUInstallDirs)

# Each program and the one line of its manual page's NAME section.
set(kartivo_programs
  "kartivo|GPS lap timer and performance meter for a car on a race circuit"
  "kartivo-nmea|decode the NMEA sentences of a GPS receiver, a file or standard input"
  "kartivo-laps|time the laps of a recorded NMEA session as the timing screen does"
  "kartivo-view|print the time table of the laps of recorded trajectory logs"
  "kartivo-export|write a recorded session as VBO, CSV, GPX or KML, or its laps"
  "kartivo-perf|run a performance test over a recorded NMEA session"
  "kartivo-gps-sim|simulate a GPS receiver on a car driving a circuit or a standing start"
  "kartivo-elm-sim|simulate an ELM327 OBD-II adapter on a pseudo-terminal"
  "kartivo-obd|read engine values through an ELM327 OBD-II adapter"
  "kartivo-preview|show or render a dialog or the viewer screen of Kartivo")

find_program(KARTIVO_HELP2MAN help2man)
find_program(KARTIVO_GZIP gzip)
set(man_folder ${PROJECT_BINARY_DIR}/man)
set(man_pages)
foreach(entry IN LISTS kartivo_programs)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 summary)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(KARTIVO_HELP2MAN AND KARTIVO_GZIP)
    # Without a display: every program answers --help and --version before opening one.
    add_custom_command(
      OUTPUT ${man_folder}/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_folder}
      COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY LC_ALL=C
              ${KARTIVO_HELP2MAN} --no-info --section=1 --name=${summary}
              --output=${man_folder}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND ${KARTIVO_GZIP} -9nf ${man_folder}/${program}.1
      DEPENDS ${program}
      COMMENT "Manual page of ${program}"
      VERBATIM)
    list(APPEND man_pages ${man_folder}/${program}.1.gz)
  endif()
endforeach()

if(man_pages)
  add_custom_target(kartivo_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man or gzip not found: no manual pages (Debian package help2man)")
endif()

install(FILES
  ${PROJECT_SOURCE_DIR}/samples/go.wav
  ${PROJECT_SOURCE_DIR}/samples/genets.circuit
  ${PROJECT_SOURCE_DIR}/samples/genets.resultat.txt
  ${PROJECT_SOURCE_DIR}/samples/genets.splits.txt
  ${PROJECT_SOURCE_DIR}/samples/genets-session.nmea
  ${PROJECT_SOURCE_DIR}/samples/genets-session.laps
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kartivo)
if(TARGET kartivo)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kartivo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kartivo.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kartivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kartivo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GPS lap timer and performance meter for race circuits")
# Lines of the control file's description, at most 80 characters each.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Kartivo reads NMEA 0183 from a GPS receiver on a serial port, times every lap\n"
  "of a car on a race circuit from GPS time and shows last, best and running lap\n"
  "and speed in large figures. It also measures acceleration runs (0-100 km/h,\n"
  "400 m ...), can add engine data from an ELM327 OBD-II adapter and compares laps\n"
  "in a viewer. Command-line tools decode, time and simulate recorded sessions.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kartivo developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
