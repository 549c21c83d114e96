# The parts of the platform layer that run-time libraries link, built hidden
# and without Qt (torvex_platform links Qt). Included by each plugin folder;
# the first inclusion defines the target. They are never compiled in unity
# batches: one object per file, as in the platform archive, so that a program
# linking both a library's copy and the platform archive takes each file's
# definitions from one of them only.
if(NOT TARGET torvex_plugin_platform)
  add_library(torvex_plugin_platform STATIC
    ${CMAKE_SOURCE_DIR}/platform/debug_output.cpp
    ${CMAKE_SOURCE_DIR}/platform/text.cpp
    ${CMAKE_SOURCE_DIR}/platform/files.cpp
    ${CMAKE_SOURCE_DIR}/platform/tempo_pitch_stretch.cpp
    ${CMAKE_SOURCE_DIR}/platform/pcm_link_format.cpp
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
  add_library(torvex_plugin_gpu STATIC ${CMAKE_SOURCE_DIR}/platform/gpu_vulkan_device.cpp
                                       ${CMAKE_SOURCE_DIR}/platform/gpu_vulkan_commands.cpp
                                       ${CMAKE_SOURCE_DIR}/platform/gpu_vulkan_swapchain.cpp
                                       ${CMAKE_SOURCE_DIR}/platform/gpu_vulkan_factory.cpp
                                       ${CMAKE_SOURCE_DIR}/platform/x11_image_put.cpp)
  target_include_directories(torvex_plugin_gpu PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(torvex_plugin_gpu PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                                     POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(torvex_plugin_gpu PUBLIC torvex_plugin_platform PRIVATE Vulkan::Vulkan PkgConfig::XCB)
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

set_target_properties(torvex_plugin_platform torvex_plugin_text torvex_plugin_gpu torvex_plugin_shader_compiler
                      PROPERTIES UNITY_BUILD OFF)
