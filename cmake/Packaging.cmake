# The Debian package, made by `cpack -G DEB` in a build configured for /usr (scripts/package
# gives the install folders: the libraries in lib/mailwick, the documents in share/doc/mailwick).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mailwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Mailwick developers")
set(MAILWICK_PACKAGE_MAINTAINER "Mailwick developers <mailwick@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT "${MAILWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "notification window for each new e-mail message")
set(CPACK_PACKAGE_DESCRIPTION
    "Mailwick tells you that an e-mail has arrived. A mail program, a mail filter
such as procmail or maildrop, or a plug-in calling its D-Bus service hands it
one message, and a small notification window pops up with the sender, the
subject and the sender's X-Face. Skins give the window its own background,
sound and animation; kept messages are listed in a Bulletin Board, where they
can be given reminders.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No Homepage field: the project's home page is still a file, the installed README.
set(CPACK_PACKAGE_HOMEPAGE_URL "")
# Dependencies come from the libraries the binaries link, through dpkg-shlibdeps. The sound
# goes through libcanberra, which plays through the desktop's sound server only with this.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra-pulse, gnome-keyring")
# QtKeychain opens libsecret at run time, which dpkg-shlibdeps cannot see; gnome-keyring (or
# another Secret Service) keeps the accounts' passwords.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libsecret-1-0)
# Files that name the installed program (the activation file, the desktop entries) are written
# at install time from CMAKE_INSTALL_PREFIX: the package is staged with DESTDIR, so they name
# the program where the package puts it.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# What Debian asks of every package beside the files of a plain install: the copyright and
# changelog in its doc folder, the manual page compressed. Only the package's staging install
# does this (cpack sets the variable); `cmake --install` stays as it is.
string(TIMESTAMP MAILWICK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
               ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(CPACK_CUSTOM_INSTALL_VARIABLES MAILWICK_DEBIAN_PACKAGE=ON)
install(CODE "
  if(MAILWICK_DEBIAN_PACKAGE)
    set(docs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    file(COPY \"${CMAKE_CURRENT_LIST_DIR}/debian/copyright\" DESTINATION \"\${docs}\")
    file(COPY \"${CMAKE_BINARY_DIR}/debian/changelog\" DESTINATION \"\${docs}\")
    foreach(file \"\${docs}/changelog\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/mailwick.1\")
      execute_process(COMMAND gzip -9nf \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")

include(CPack)
