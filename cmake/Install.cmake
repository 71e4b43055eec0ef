# Installing the programs like a desktop program: the executables, the menu
# entry, the icon, the AppStream description, the manual pages and the shared
# data (demo and tutorial samples) under share/orvandel/. The programs find the
# shared data relative to their own executable (bin/../share/orvandel), so the
# installed tree may sit under any prefix. The build tree mirrors that layout:
# build/share/orvandel links to the source folders, and build/app/orvandel and
# build/cli/orvandel-cli find it the same way.
include(GNUInstallDirs)

set(ORVANDEL_APP_ID net.pemberholt.Orvandel)
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gen ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen} ${PROJECT_BINARY_DIR}/share/orvandel)

foreach(_dir demo samples)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${_dir} ${PROJECT_BINARY_DIR}/share/orvandel/${_dir}
       SYMBOLIC)
endforeach()
# The demo's index members come from the saved pages the tests read too.
set(_constituents ${PROJECT_SOURCE_DIR}/tests/fixtures/marketdata/constituents)
file(CREATE_LINK ${_constituents} ${PROJECT_BINARY_DIR}/share/orvandel/constituents SYMBOLIC)

# The release date is the date of the configured commit, so a rebuild of the
# same source writes the same file.
set(ORVANDEL_RELEASE_DATE "")
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE ORVANDEL_RELEASE_DATE
    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT ORVANDEL_RELEASE_DATE)
  string(TIMESTAMP ORVANDEL_RELEASE_DATE "%Y-%m-%d" UTC)
endif()
configure_file(${_pkg}/${ORVANDEL_APP_ID}.metainfo.xml.in
               ${_gen}/${ORVANDEL_APP_ID}.metainfo.xml @ONLY)

# Files made from the built programs and the icon: PNG icons when a renderer
# is installed, manual pages when help2man is.
set(_made)
find_program(RSVG_CONVERT rsvg-convert)
find_program(IMAGEMAGICK_CONVERT convert)
set(ORVANDEL_PNG_SIZES 48 128)
set(_svg ${_pkg}/${ORVANDEL_APP_ID}.svg)
foreach(_size ${ORVANDEL_PNG_SIZES})
  set(_png ${_gen}/icons/${_size}/${ORVANDEL_APP_ID}.png)
  if(RSVG_CONVERT)
    set(_render ${RSVG_CONVERT} -w ${_size} -h ${_size} ${_svg} -o ${_png})
  elseif(IMAGEMAGICK_CONVERT)
    set(_render ${IMAGEMAGICK_CONVERT} -background none -density 384 ${_svg}
        -resize ${_size}x${_size} ${_png})
  else()
    break()
  endif()
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}/icons/${_size}
    COMMAND ${_render}
    DEPENDS ${_svg} VERBATIM)
  list(APPEND _made ${_png})
  install(FILES ${_png}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
if(NOT RSVG_CONVERT AND NOT IMAGEMAGICK_CONVERT)
  message(STATUS "No SVG renderer (rsvg-convert, convert): only the scalable icon is installed")
endif()

set(ORVANDEL_MAN_PROGRAMS orvandel-cli)
if(ORVANDEL_BUILD_GUI)
  list(APPEND ORVANDEL_MAN_PROGRAMS orvandel)
endif()
find_program(HELP2MAN help2man)
if(HELP2MAN)
  foreach(_prog ${ORVANDEL_MAN_PROGRAMS})
    set(_man ${_gen}/man/${_prog}.1)
    if(_prog STREQUAL "orvandel")
      set(_name "research on US stocks and back tests of game plans")
    else()
      set(_name "Orvandel without a window")
    endif()
    add_custom_command(OUTPUT ${_man}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
              --name=${_name} --include=${_pkg}/${_prog}.h2m
              --output=${_man} $<TARGET_FILE:${_prog}>
      DEPENDS ${_prog} ${_pkg}/${_prog}.h2m VERBATIM)
    list(APPEND _made ${_man})
    install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "help2man not found: the manual pages are not made")
endif()
add_custom_target(orvandel_install_files ALL DEPENDS ${_made})

install(TARGETS orvandel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ORVANDEL_BUILD_GUI)
  install(TARGETS orvandel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${_pkg}/${ORVANDEL_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${_gen}/${ORVANDEL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo ${PROJECT_SOURCE_DIR}/samples
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvandel)
install(FILES ${_constituents}/sp500.html ${_constituents}/djia.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvandel/constituents)
