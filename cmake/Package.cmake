# `make package`: a Debian package of the installed files under /usr. Its
# dependencies come from the shared libraries the programs link (dpkg-shlibdeps).
# It has no maintainer scripts: removing it takes only the files it installed
# and never touches a user's database, configuration or backups.
set(CPACK_PACKAGE_NAME orvandel)
set(CPACK_PACKAGE_VENDOR "Pemberholt")
set(CPACK_PACKAGE_CONTACT "Pemberholt <orvandel@pemberholt.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "research on US stocks and back tests of game plans")
set(CPACK_PACKAGE_DESCRIPTION
  "Orvandel collects the daily price history of US stocks, condenses it into weekly quotes in \
one SQLite file and back-tests game plans against the S&P 500, the DJIA and random picks. \
The package holds the desktop program, the command-line tool orvandel-cli, the demo data \
and the tutorial samples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pemberholt.com/")
# HTTPS downloads check certificates against the system store.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
include(CPack)
