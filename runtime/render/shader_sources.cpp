/*
 * Turns a shader file name and entry point into SPIR-V, trying a loose file on disk first, then
 * SPIR-V built into the program, and last a compile of the embedded text.
 * ShaderSourceLibrary::Compile drives this: FindLooseFile climbs the folders from the
 * executable's, FindEmbedded searches the built-in table, and CompileHlslCached gets the include
 * resolver that fits the source's origin. Messages of a failed loose compile travel on into the
 * result of the embedded one. The only shared state of its own is the test base folder, read and
 * written under a mutex.
 */
#include "runtime/render/shader_sources.h"

#include <filesystem>
#include <mutex>

#include "platform/files.h"
#include "platform/shader_compiler.h"
#include "platform/text.h"
#include "runtime/core/work_key.h"
#include "platform/shader_cache.h"
#include "vkframework/include/embedded_shaders.h"

namespace torvex {
namespace {

// Counts the executable's own folder, so at most nine parents are searched.
constexpr int kFolderChainSteps = 10;

std::mutex g_base_mutex;
std::string g_base_folder_for_test;

// Executable folder with a trailing separator, or empty.
std::string ExeFolder() {
  {
    // Held only while the test folder is read; the executable's folder is looked up without the
    // lock.
    std::lock_guard<std::mutex> lock(g_base_mutex);
    if (!g_base_folder_for_test.empty()) {
      std::string f = g_base_folder_for_test;
      if (f.back() != '/') f += '/';
      return f;
    }
  }
  std::string dir = GetExeDirectory();
  if (dir.empty()) return dir;
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Strips trailing separators, then keeps everything up to the last one; a
// path without a separator (or the root) is its own parent.
std::string ParentFolder(const std::string& path) {
  // "/opt/game/" gives "/opt/", and "/" gives "/" again, which is how FindLooseFile knows that it
  // has reached the top.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto pos = p.find_last_of('/');
  if (pos == std::string::npos) return path;
  return p.substr(0, pos + 1);
}

// Accepts whatever exists and is not a directory. The error_code overload reports a failed lookup
// as false where the other one would throw.
bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string SlashPath(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string BaseName(const std::string& name) {
  const auto pos = name.find_last_of("/\\");
  return pos == std::string::npos ? name : name.substr(pos + 1);
}

// Loose compiles: includes resolve against the including file's folder.
bool ResolveFileInclude(const std::string& requested, const std::string& requesting, std::string* resolved,
                        std::string* text) {
  std::string path = SlashPath(requested);
  if (path.empty()) return false;
  // "inc/a.hlsl" asked for by "/g/Shaders/b.hlsl" becomes "/g/Shaders/inc/a.hlsl"; a path that
  // starts with a slash is taken as it is.
  if (path.front() != '/') {
    const auto slash = requesting.find_last_of('/');
    path = (slash == std::string::npos ? std::string() : requesting.substr(0, slash + 1)) + path;
  }
  if (!IsRegularFile(path) || !ReadWholeFileText(path, text)) return false;
  *resolved = path;
  return true;
}

// Embedded compiles: only the base name of an include counts.
bool ResolveEmbeddedInclude(const std::string& requested, const std::string&, std::string* resolved,
                            std::string* text) {
  if (requested.empty()) return false;
  // Shares FindEmbedded with the main source, so includes match without regard to folder or case
  // as well.
  const vkfx::EmbeddedShaderSource* entry = ShaderSourceLibrary::Instance().FindEmbedded(requested);
  if (!entry) return false;
  *resolved = entry->name;
  text->assign(entry->text, entry->size);
  return true;
}

// The defines' lines followed by the text (a byte-order mark dropped, so
// that it does not land in the middle of the source).
std::string WithPrelude(const std::string& prelude, std::string_view text) {
  if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return prelude + std::string(text);
}

}  // namespace

ShaderSourceLibrary& ShaderSourceLibrary::Instance() {
  static ShaderSourceLibrary library;
  return library;
}

void ShaderSourceLibrary::SetBaseFolderForTest(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  g_base_folder_for_test = folder;
}

std::string ShaderSourceLibrary::FindLooseFile(const std::string& file_name) const {
  if (file_name.empty()) return {};
  const std::string exe = ExeFolder();
  if (exe.empty()) return {};
  const std::string name = SlashPath(file_name);
  // The Shaders folder beside the executable wins over every vkframework/Shaders folder of the
  // chain.
  std::string candidate = exe + "Shaders/" + name;
  if (IsRegularFile(candidate)) return candidate;
  // A distribution build takes loose sources from the game's own folder only.
  const int steps = IsStrictContentPolicy() ? 1 : kFolderChainSteps;
  std::string d = exe;
  for (int i = 0; i < steps; ++i) {
    candidate = d + "vkframework/Shaders/" + name;
    if (IsRegularFile(candidate)) return candidate;
    const std::string parent = ParentFolder(d);
    // The root is its own parent; without this stop the same folder would be tried again until the
    // steps run out.
    if (parent == d) break;
    d = parent;
  }
  return {};
}

// Folders are cut off before the comparison, so "fx/SPRITE2D.hlsl" finds an entry named
// "Sprite2D.hlsl". The first match wins, and the entry returned belongs to the table.
const vkfx::EmbeddedShaderSource* ShaderSourceLibrary::FindEmbedded(const std::string& file_name) const {
  const std::string base = BaseName(file_name);
  std::size_t count = 0;
  const vkfx::EmbeddedShaderSource* table = vkfx::GetEmbeddedShaderSources(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (EqualsNoCase(base, table[i].name)) return &table[i];
  }
  return nullptr;
}

ShaderCompileResult ShaderSourceLibrary::Compile(const std::string& file_name, const std::string& entry,
                                                 const std::string& target, std::uint32_t flags,
                                                 std::vector<std::uint32_t>* bytecode,
                                                 const std::vector<std::string>& defines) const {
  ShaderCompileResult result;
  std::string prelude;
  for (const std::string& name : defines) prelude += "#define " + name + " 1\n";
  if (!prelude.empty()) prelude += "#line 1\n";
  if (bytecode) bytecode->clear();
  const std::string loose = FindLooseFile(file_name);
  std::string loose_output;
  if (!loose.empty()) {
    std::string text;
    HlslCompileResult compiled;
    if (ReadWholeFileText(loose, &text)) {
      if (!prelude.empty()) text = WithPrelude(prelude, text);
      compiled = CompileHlslCached(text, loose, entry, target, flags, ResolveFileInclude);
    } else {
      // Stands in for compiler messages, so the caller learns why the loose file was passed over.
      compiled.messages = loose + ": cannot be read\n";
    }
    result.source = loose;
    if (compiled.ok) {
      result.hr = kGpuOk;  // warnings of a loose compile are dropped
      if (bytecode) *bytecode = std::move(compiled.spirv);
      return result;
    }
    loose_output = compiled.messages;
  }
  const vkfx::EmbeddedShaderSource* embedded = FindEmbedded(file_name);
  if (embedded) {
    // The entries compiled with the program from these same texts: a first
    // start then runs no compiler. One that warned is compiled again, so
    // that its messages are reported as before.
    std::size_t built_count = 0;
    const EmbeddedSpirv* built_table = vkfx::GetEmbeddedShaderSpirv(&built_count);
    const EmbeddedSpirv* built = FindEmbeddedSpirv(built_table, built_count, file_name, entry, target);
    // The built-in SPIR-V was made without defines, so a request with any has to go through the
    // compiler.
    if (built != nullptr && !built->has_messages && prelude.empty()) {
      result.hr = kGpuOk;
      result.source = "(embedded) " + file_name;
      // A loose file that compiled has already returned, so one found but still unused here has
      // failed.
      result.looseFailed = !loose.empty();
      result.output = loose_output;
      if (bytecode) bytecode->assign(built->words, built->words + built->count);
      return result;
    }
    std::string_view text(embedded->text, embedded->size);
    // Needed here for a compile without defines, which does not go through WithPrelude.
    if (embedded->size > 2 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Owns the joined text; the view handed to the compiler points into it, so it must outlive
    // that call.
    const std::string prefixed = prelude.empty() ? std::string() : WithPrelude(prelude, text);
    HlslCompileResult compiled = CompileHlslCached(prelude.empty() ? text : std::string_view(prefixed), file_name,
                                                   entry, target, flags, ResolveEmbeddedInclude);
    result.hr = compiled.ok ? kGpuOk : kGpuFail;
    result.source = "(embedded) " + file_name;
    result.looseFailed = !loose.empty();
    result.output = loose_output;
    if (!compiled.messages.empty()) {
      if (!result.output.empty()) result.output += "\n";
      result.output += compiled.messages;
    }
    if (compiled.ok && bytecode) *bytecode = std::move(compiled.spirv);
    return result;
  }
  // Only a name found nowhere gets the not-found code. A loose file that failed with no embedded
  // copy behind it keeps kGpuFail and its own path as the source.
  if (loose.empty()) {
    result.hr = kShaderFileNotFound;
    result.source = file_name;
  }
  result.output = loose_output;
  return result;
}

}  // namespace torvex
