# The parts of the platform layer that run-time libraries link, built hidden
# and without Qt (torvex_platform links Qt). Included by each plugin folder;
# the first inclusion defines the target.
if(NOT TARGET torvex_plugin_platform)
  add_library(torvex_plugin_platform STATIC
    ${CMAKE_SOURCE_DIR}/platform/debug_output.cpp
    ${CMAKE_SOURCE_DIR}/platform/text.cpp
    ${CMAKE_SOURCE_DIR}/platform/files.cpp
    ${CMAKE_SOURCE_DIR}/platform/tempo_pitch_stretch.cpp
    ${CMAKE_SOURCE_DIR}/platform/audio_output_sdl.cpp)
  target_include_directories(torvex_plugin_platform PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(torvex_plugin_platform PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                                          POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(torvex_plugin_platform PUBLIC Threads::Threads PRIVATE SDL2::SDL2)
endif()

# The platform's text canvas (Qt Gui, no Widgets), for libraries that draw text.
if(NOT TARGET torvex_plugin_text)
  add_library(torvex_plugin_text STATIC ${CMAKE_SOURCE_DIR}/platform/text_canvas_qt.cpp)
  target_include_directories(torvex_plugin_text PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(torvex_plugin_text PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                                      POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(torvex_plugin_text PUBLIC torvex_plugin_platform PRIVATE Qt6::Gui)
endif()

# The platform's GPU layer (Vulkan), compiled again as hidden
# position-independent code for the libraries that draw on the GPU.
# Engine-side code includes only platform/gpu.h.
if(NOT TARGET torvex_plugin_gpu)
  add_library(torvex_plugin_gpu STATIC ${CMAKE_SOURCE_DIR}/platform/gpu_vulkan.cpp)
  target_include_directories(torvex_plugin_gpu PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(torvex_plugin_gpu PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                                     POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(torvex_plugin_gpu PUBLIC torvex_plugin_platform PRIVATE Vulkan::Vulkan)
endif()

# The HLSL compiler (shaderc) with its SPIR-V cache (keyed by SHA-256, hence
# the crypto file), for the libraries that compile shaders while they run.
# Engine-side code includes only platform/shader_compiler.h and
# platform/shader_cache.h.
if(NOT TARGET torvex_plugin_shader_compiler)
  add_library(torvex_plugin_shader_compiler STATIC ${CMAKE_SOURCE_DIR}/platform/shader_compiler_shaderc.cpp
                                                   ${CMAKE_SOURCE_DIR}/platform/shader_cache.cpp
                                                   ${CMAKE_SOURCE_DIR}/platform/crypto.cpp)
  target_include_directories(torvex_plugin_shader_compiler PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(torvex_plugin_shader_compiler PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                                 VISIBILITY_INLINES_HIDDEN ON
                                                                 POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(torvex_plugin_shader_compiler PUBLIC torvex_plugin_platform
                                                      PRIVATE torvex_shaderc OpenSSL::Crypto)
  # The compiler's build names the library's SPIR-V cache entries as it does the engine's.
  if(TORVEX_SHADERC_BUILD_ID)
    target_compile_definitions(torvex_plugin_shader_compiler PRIVATE
                               "TORVEX_SHADERC_BUILD=\"${TORVEX_SHADERC_BUILD_ID}\"")
  endif()
endif()

# Shaders that never change while a library runs are compiled when it is
# built: the library then carries SPIR-V (platform/embedded_spirv.h) and no
# compiler, which would otherwise be loaded and run at every first start.
if(NOT TARGET torvex_embed_spirv)
  add_executable(torvex_embed_spirv ${CMAKE_SOURCE_DIR}/platform/embed_spirv_main.cpp)
  target_link_libraries(torvex_embed_spirv PRIVATE torvex_plugin_shader_compiler)
  set_target_properties(torvex_embed_spirv PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/build-tools)
endif()

# torvex_embed_spirv(<target> SOURCE <file.hlsl> NAMESPACE <ns> FUNCTION <name>
#                    ENTRIES <entry:profile>...): compiles the entries at build
# time and adds the table `const torvex::EmbeddedSpirv* <ns>::<name>(std::size_t*)`
# to <target>'s sources.
function(torvex_embed_spirv target)
  cmake_parse_arguments(ARG "" "SOURCE;NAMESPACE;FUNCTION" "ENTRIES" ${ARGN})
  get_filename_component(_name ${ARG_SOURCE} NAME)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${_name}.spirv.cpp)
  # Instrumented builds run the step too; the compiler's leaks at exit are not the build's.
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:torvex_embed_spirv> ${ARG_SOURCE} ${_name} ${_out} ${ARG_NAMESPACE} ${ARG_FUNCTION}
            ${ARG_ENTRIES}
    DEPENDS torvex_embed_spirv ${ARG_SOURCE}
    COMMENT "Compiling ${_name} to SPIR-V"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
endfunction()
