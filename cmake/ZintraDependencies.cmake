# Every dependency comes from a Debian package installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(Boost 1.81 REQUIRED COMPONENTS json url)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
# Time zones by their IANA names, from the system's zoneinfo.
find_package(date REQUIRED)

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# 2.40 brought script messages answered through their own reply, which the page bridge uses.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40)
pkg_check_modules(WEBKIT_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1>=2.40)
# WebKit's flags bring GModule's, which export every symbol of an executable so that signal
# handlers can be found by name. Nothing here looks a handler up, and an exported symbol is
# one the dynamic linker searches, and may bind a library to, ahead of the library's own.
foreach(webkit_target PkgConfig::WEBKIT PkgConfig::WEBKIT_EXTENSION)
  get_target_property(webkit_link_options ${webkit_target} INTERFACE_LINK_OPTIONS)
  if(webkit_link_options)
    list(REMOVE_ITEM webkit_link_options -Wl,--export-dynamic)
    set_target_properties(${webkit_target} PROPERTIES INTERFACE_LINK_OPTIONS "${webkit_link_options}")
  endif()
endforeach()
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst xscrnsaver)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-screensaver xcb-xkb)
pkg_check_modules(OPUS_OGG REQUIRED IMPORTED_TARGET opus ogg)
pkg_check_modules(APPINDICATOR IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The server's second store dialect.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
# Full Unicode case mapping, independent of the locale.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
