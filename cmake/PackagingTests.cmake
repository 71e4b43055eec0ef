# Checks of the installed form: the menu entry and AppStream description pass
# their validators, the manual pages keep up with --help, an installed tree
# works on its own, and the Debian package holds the files. A check whose tool
# is missing is skipped (exit code 77), not failed.
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_cli_version "orvandel-cli ${PROJECT_VERSION} (revision ${ORVANDEL_REVISION})")

function(orvandel_tool_test name tool)
  add_test(NAME ${name} COMMAND sh -c
    "command -v ${tool} >/dev/null || { echo '${tool} is not installed'; exit 77; }; exec \"$@\""
    sh ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging)
endfunction()

orvandel_tool_test(packaging_desktop_file desktop-file-validate
  desktop-file-validate ${_pkg}/${ORVANDEL_APP_ID}.desktop)
orvandel_tool_test(packaging_metainfo appstreamcli
  appstreamcli validate --no-net ${PROJECT_BINARY_DIR}/packaging/${ORVANDEL_APP_ID}.metainfo.xml)
orvandel_tool_test(packaging_manpages help2man
  bash ${_pkg}/check-manpages.sh $<TARGET_FILE:orvandel-cli> ${PROJECT_BINARY_DIR}/packaging/man)
orvandel_tool_test(packaging_install cmake
  bash ${_pkg}/check-install.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${_cli_version})
orvandel_tool_test(packaging_deb dpkg-shlibdeps
  bash ${_pkg}/check-deb.sh ${PROJECT_BINARY_DIR} ${_cli_version})
# The package and the installed tree are made from the same build folder.
set_tests_properties(packaging_install packaging_deb PROPERTIES RUN_SERIAL ON TIMEOUT 300)

if(ORVANDEL_BUILD_GUI)
  # Answered before any window or display is needed.
  add_test(NAME packaging_gui_version COMMAND $<TARGET_FILE:orvandel> --version)
  string(REGEX REPLACE "([.()+])" "\\\\\\1" _gui_version_re
         "orvandel ${PROJECT_VERSION} (revision ${ORVANDEL_REVISION})")
  set_tests_properties(packaging_gui_version PROPERTIES LABELS packaging
    PASS_REGULAR_EXPRESSION "^${_gui_version_re}\n$" ENVIRONMENT "DISPLAY=;QT_QPA_PLATFORM=")
endif()
