# Outside libraries, found once for every folder.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
find_package(Vulkan REQUIRED)
find_package(Boost REQUIRED COMPONENTS regex)
find_package(CURL REQUIRED)
find_package(SDL2 REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisfile vorbisenc)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus opusfile)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec theoraenc)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
# The X11 connection's own requests (the compositor's manager selection, the
# software device's pictures put into the window through shared memory).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shm)
# MeCab (libmecab-dev) has no pkg-config file: its C header (the platform
# layer loads the library at its first use).
find_path(MECAB_INCLUDE_DIR mecab.h REQUIRED)
add_library(torvex_mecab INTERFACE)
target_include_directories(torvex_mecab INTERFACE ${MECAB_INCLUDE_DIR})

# shaderc: Debian's shared library does not link cleanly; use the static
# combined archive with glslang and SPIRV-Tools.
find_package(glslang CONFIG REQUIRED)
find_package(SPIRV-Tools-opt CONFIG REQUIRED)
find_library(SHADERC_COMBINED libshaderc_combined.a REQUIRED)
add_library(torvex_shaderc INTERFACE)
target_link_libraries(torvex_shaderc INTERFACE ${SHADERC_COMBINED} glslang::glslang glslang::SPIRV
  glslang::HLSL SPIRV-Tools-opt Threads::Threads)
