# Every system library the project links against, found once and exposed as targets.
# A program records only the libraries it calls, so that it loads no others at
# start (some toolchains do this by default, others not; the sanitizers want
# their own libraries kept).
if(NOT VELMORA_SANITIZE AND NOT VELMORA_TSAN)
  add_link_options(LINKER:--as-needed)
endif()
# Relative relocations packed: a program's own table of them, read whole at
# every start, shrinks from 24 bytes an address to a few bits.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" VELMORA_HAVE_PACKED_RELOCS)
if(VELMORA_HAVE_PACKED_RELOCS)
  add_link_options(LINKER:-z,pack-relative-relocs)
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-pdf cairo-png cairo-ft)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# The program opens libcurl at its first transfer and takes only its header
# from here; PkgConfig::CURL, which links it, is for libcurl's own peer runs.
add_library(velmora_curl_headers INTERFACE)
target_include_directories(velmora_curl_headers SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
target_compile_options(velmora_curl_headers INTERFACE ${CURL_CFLAGS_OTHER})
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
# Per-user protection of saved sign-in values.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# CD drives and disc images; the audio-file codec plug-in's decoder and time stretcher.
pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio libcdio_cdda libcdio_paranoia)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base adv html aui)
add_library(velmora_wx INTERFACE)
target_include_directories(velmora_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(velmora_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(velmora_wx INTERFACE ${wxWidgets_CXX_FLAGS})
# The HTML library stays out: only our module of HTML windows (and the tests
# that look into them) link it, so that the program never loads it at start.
set(velmora_wx_libraries ${wxWidgets_LIBRARIES})
list(FILTER velmora_wx_libraries EXCLUDE REGEX "_html-")
target_link_libraries(velmora_wx INTERFACE ${velmora_wx_libraries})
add_library(velmora_wx_html INTERFACE)
target_link_libraries(velmora_wx_html INTERFACE velmora_wx ${wxWidgets_LIBRARIES})

if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
endif()
