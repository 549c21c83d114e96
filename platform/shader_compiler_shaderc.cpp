// HLSL compiler over shaderc (glslang's HLSL front end).
#include <shaderc/shaderc.h>

#include <glslang/build_info.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/shader_compiler.h"

namespace torvex {
namespace {

// Owns the strings that `result` points into. It must stay at one address until ReleaseInclude,
// since moving it could leave those pointers dangling.
struct IncludeData final {
  std::string name;
  std::string text;
  shaderc_include_result result{};
};

// Carries the caller's resolver through shaderc's untyped user pointer. It is borrowed, so it is
// valid only during one CompileHlsl call.
struct IncludeContext final {
  const HlslIncludeResolver* resolver = nullptr;
};

// Called by shaderc for each include directive it meets. The include type and depth are ignored,
// so quoted and bracketed names resolve alike. A failure also returns an object, never null.
shaderc_include_result* ResolveInclude(void* user, const char* requested, int, const char* requesting, size_t) {
  auto* ctx = static_cast<IncludeContext*>(user);
  auto* data = new IncludeData();
  std::string name;
  std::string text;
  // Calling an empty std::function would throw, so both the pointer and the function it points to
  // are tested.
  if (ctx->resolver && *ctx->resolver && (*ctx->resolver)(requested ? requested : "", requesting ? requesting : "",
                                                           &name, &text)) {
    data->name = std::move(name);
    data->text = std::move(text);
  } else {
    data->name.clear();  // an empty name reports a failed include
    data->text = std::string("cannot open include file: ") + (requested ? requested : "");
  }
  // The pointers are taken only after both strings have their final contents, as a later change
  // could move their storage.
  data->result.source_name = data->name.data();
  data->result.source_name_length = data->name.size();
  data->result.content = data->text.data();
  data->result.content_length = data->text.size();
  // The way back from the C struct to its owner, used by ReleaseInclude.
  data->result.user_data = data;
  return &data->result;
}

// `result` is itself a member of the IncludeData, so this one delete frees the struct and both
// strings.
void ReleaseInclude(void*, shaderc_include_result* result) {
  if (result) delete static_cast<IncludeData*>(result->user_data);
}

#ifndef TORVEX_SHADERC_BUILD
// The build can define this. The text becomes part of HlslCompilerIdentity and so of the cache
// keys.
#define TORVEX_SHADERC_BUILD "unknown"
#endif

// Every option set in CompileHlsl; change it together with them.
constexpr const char* kOptionText =
    "hlsl vulkan1.1 io-mapping hlsl-offsets auto-bind b0 t16 s32 u48 tbuf16 invert-y";

}  // namespace

// ShaderCacheKey hashes this text, so a change to any part of it makes older cache entries stop
// matching.
std::string HlslCompilerIdentity() {
  unsigned version = 0;
  unsigned revision = 0;
  shaderc_get_spv_version(&version, &revision);
  return std::string("shaderc ") + TORVEX_SHADERC_BUILD + "; glslang " + std::to_string(GLSLANG_VERSION_MAJOR) + "." +
         std::to_string(GLSLANG_VERSION_MINOR) + "." + std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR +
         "; spv " + std::to_string(version) + "." + std::to_string(revision) + "; " + kOptionText;
}

HlslCompileResult CompileHlsl(std::string_view source, const std::string& source_name, const std::string& entry,
                              const std::string& profile, std::uint32_t, const HlslIncludeResolver& includes) {
  HlslCompileResult out;
  shaderc_shader_kind kind;
  // Only the prefix counts: "vs_4_0" and "vs_5_0" compile alike.
  if (profile.rfind("vs_", 0) == 0) {
    kind = shaderc_vertex_shader;
  } else if (profile.rfind("ps_", 0) == 0) {
    kind = shaderc_fragment_shader;
  } else {
    out.messages = "unsupported profile: " + profile + "\n";
    return out;
  }
  // The smart pointers release the compiler and options on every return path. The compilation
  // result further down is a raw handle and is released by hand.
  std::unique_ptr<shaderc_compiler, void (*)(shaderc_compiler_t)> compiler(shaderc_compiler_initialize(),
                                                                           shaderc_compiler_release);
  std::unique_ptr<shaderc_compile_options, void (*)(shaderc_compile_options_t)> options(
      shaderc_compile_options_initialize(), shaderc_compile_options_release);
  if (!compiler || !options) {
    out.messages = "shader compiler unavailable\n";
    return out;
  }
  shaderc_compile_options_t o = options.get();
  shaderc_compile_options_set_source_language(o, shaderc_source_language_hlsl);
  shaderc_compile_options_set_target_env(o, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_1);
  shaderc_compile_options_set_hlsl_io_mapping(o, true);
  shaderc_compile_options_set_hlsl_offsets(o, true);
  shaderc_compile_options_set_auto_bind_uniforms(o, true);
  // The bases are added to the register numbers: b5 stays 5, t3 becomes 19, s2 becomes 34 and u1
  // becomes 49. Each of the first three ranges has room for 16 registers; t16 would land on 32,
  // the place of s0.
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_buffer, 0);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_texture, 16);
  // Structured buffers read through t registers share the textures' numbers.
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_storage_buffer, 16);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_sampler, 32);
  shaderc_compile_options_set_binding_base(o, shaderc_uniform_kind_unordered_access_view, 48);
  shaderc_compile_options_set_invert_y(o, true);
  // On the stack, which is enough because the callbacks run only inside the compile call below.
  IncludeContext ctx{&includes};
  shaderc_compile_options_set_include_callbacks(o, ResolveInclude, ReleaseInclude, &ctx);
  // The length is passed, so `source` needs no terminating null. `source_name` is also what the
  // resolver receives as the requesting name for top-level includes.
  shaderc_compilation_result_t result = shaderc_compile_into_spv(
      compiler.get(), source.data(), source.size(), kind, source_name.c_str(), entry.c_str(), o);
  if (!result) {
    out.messages = "shader compiler failed\n";
    return out;
  }
  const char* msg = shaderc_result_get_error_message(result);
  // Copied on success too, so that warnings reach the caller.
  if (msg) out.messages = msg;
  if (shaderc_result_get_compilation_status(result) == shaderc_compilation_status_success) {
    const size_t bytes = shaderc_result_get_length(result);
    // shaderc reports bytes, the vector holds 32-bit words: 400 bytes make 100 words. The copy is
    // needed because releasing the result frees its bytes.
    out.spirv.resize(bytes / 4);
    std::memcpy(out.spirv.data(), shaderc_result_get_bytes(result), out.spirv.size() * 4);
    // A success status with no code still counts as a failure.
    out.ok = !out.spirv.empty();
  }
  shaderc_result_release(result);
  return out;
}

}  // namespace torvex
