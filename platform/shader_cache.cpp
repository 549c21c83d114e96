/*
 * Puts a disk cache in front of CompileHlsl. CompileHlslCached gathers the included texts, hashes
 * them with the source, the options and the compiler's identity into a key, then either decodes
 * the file of that name or compiles and writes it. An empty folder or key means "no cache"
 * throughout, and the compile still runs. The loader and the writer share one layout, so a change
 * to one needs the same change in the other and a new kFileVersion. The folder override is the
 * only shared state that changes after being set up, and a mutex guards it.
 */
#include "platform/shader_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/shader_compiler.h"
#include "platform/text.h"

namespace torvex {
namespace {

constexpr char kFileMagic[4] = {'T', 'V', 'S', 'C'};
constexpr std::uint32_t kFileVersion = 1;
constexpr std::size_t kHeaderSize = 16;  // magic, version, message bytes, SPIR-V words
constexpr std::uint32_t kSpirvMagic = 0x07230203u;
// Both limits are checked on storing as well as on loading, so a written entry is not refused for
// its size later. They allow 1 MiB of messages and 64 MiB of code.
constexpr std::uint32_t kMaxMessageBytes = 1u << 20;
constexpr std::uint32_t kMaxSpirvWords = 16u << 20;

std::mutex g_folder_mutex;
bool g_folder_overridden = false;
std::string g_folder_for_test;

// Lowest byte first whatever the host's byte order: 0x0102 is written as 02 01 00 00.
void PutU32(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reverses PutU32. Reading single bytes lets `p` have any alignment, but four bytes must be there.
std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Length-prefixed, so that no two different part lists hash alike.
void HashPart(Sha256Stream* sha, std::string_view part) {
  // Without the length, the parts "ab", "c" and "a", "bc" would feed the hash the same bytes.
  std::string len;
  PutU32(&len, static_cast<std::uint32_t>(part.size()));
  sha->Update(ByteSpan(reinterpret_cast<const std::uint8_t*>(len.data()), len.size()));
  sha->Update(ByteSpan(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
}

// The main source is depth 0, so a chain of 16 nested files is followed and a 17th makes
// CollectIncludes give up.
constexpr int kMaxIncludeDepth = 16;

// The file names of the #include directives of `text`, in order. Directives
// inside comments or disabled blocks are listed too: the key then covers more
// text than the compiler reads, which can only cost a compile.
std::vector<std::string> IncludeDirectives(std::string_view text) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a newline still counts; `pos` then passes the end and the loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    auto skip_space = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_space();
    if (line.empty() || line.front() != '#') continue;
    line.remove_prefix(1);
    skip_space();
    // Only the prefix is compared, so `#include"a.h"` matches without a space. A longer word such
    // as `#included` drops out below, where a quote or bracket must follow.
    if (line.substr(0, 7) != "include") continue;
    line.remove_prefix(7);
    skip_space();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) continue;
    const char close = line.front() == '"' ? '"' : '>';
    line.remove_prefix(1);
    const std::size_t stop = line.find(close);
    if (stop != std::string_view::npos) names.emplace_back(line.substr(0, stop));
  }
  return names;
}

// Every text the compile can include, resolved as the compiler would; false
// when one cannot be resolved (then the compile is not cached).
bool CollectIncludes(std::string_view text, const std::string& name, const HlslIncludeResolver& resolver, int depth,
                     std::vector<ShaderIncludeText>* out) {
  if (depth > kMaxIncludeDepth) return false;
  for (const std::string& requested : IncludeDirectives(text)) {
    std::string resolved;
    std::string included;
    // One failure, even for a directive inside a comment, gives up the whole list, because a key
    // that lacks a text could match a stale entry.
    if (!resolver(requested, name, &resolved, &included)) return false;
    // A file reached by two routes is listed once, at its first place. This also ends include
    // cycles.
    bool seen = false;
    for (const ShaderIncludeText& known : *out) seen = seen || known.first == resolved;
    if (seen) continue;
    out->emplace_back(resolved, included);
    // A copy, because the recursion appends to `out`: a reallocation would leave a view of the
    // element's text dangling.
    const std::string nested = out->back().second;
    if (!CollectIncludes(nested, resolved, resolver, depth + 1, out)) return false;
  }
  return true;
}

const std::string& CompilerIdentity() {
  static const std::string identity = HlslCompilerIdentity();
  return identity;
}

}  // namespace

std::string DefaultShaderCacheFolder() { return UserCacheFolder(); }

void SetShaderCacheFolderForTest(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folder_mutex);
  g_folder_overridden = !folder.empty();
  g_folder_for_test = folder;
}

std::string ShaderCacheFolder() {
  {
    // The override is copied out under the lock, which is released before the default folder is
    // looked up.
    std::lock_guard<std::mutex> lock(g_folder_mutex);
    if (g_folder_overridden) return g_folder_for_test;
  }
  return DefaultShaderCacheFolder();
}

std::string ShaderCacheKey(std::string_view compiler_identity, std::string_view source_name, std::string_view entry,
                           std::string_view target, std::uint32_t flags, std::string_view source,
                           const std::vector<ShaderIncludeText>& includes) {
  Sha256Stream sha;
  // The parts and their order define the key. Changing this text or the order makes the entries
  // already on disk unreachable.
  HashPart(&sha, "torvex spirv cache 1");
  HashPart(&sha, compiler_identity);
  HashPart(&sha, source_name);
  HashPart(&sha, entry);
  HashPart(&sha, target);
  HashPart(&sha, std::to_string(flags));
  HashPart(&sha, source);
  HashPart(&sha, std::to_string(includes.size()));
  for (const ShaderIncludeText& inc : includes) {
    HashPart(&sha, inc.first);
    HashPart(&sha, inc.second);
  }
  std::uint8_t digest[32];
  // A failed hash gives an empty key, which the load and store functions refuse.
  if (!sha.Finish(digest)) return {};
  return BytesToHex(digest, sizeof(digest));
}

std::string ShaderCachePath(const std::string& folder, const std::string& key) {
  return JoinPath(JoinPath(folder, "spirv"), key + ".spv");
}

bool LoadCachedShader(const std::string& folder, const std::string& key, std::vector<std::uint32_t>* spirv,
                      std::string* messages) {
  if (folder.empty() || key.empty() || !spirv) return false;
  std::vector<std::uint8_t> bytes;
  // The size test must come before the header reads below, which take 16 bytes for granted.
  if (!ReadWholeFile(ShaderCachePath(folder, key), &bytes) || bytes.size() < kHeaderSize) return false;
  if (std::memcmp(bytes.data(), kFileMagic, 4) != 0 || GetU32(bytes.data() + 4) != kFileVersion) return false;
  const std::uint32_t message_bytes = GetU32(bytes.data() + 8);
  const std::uint32_t words = GetU32(bytes.data() + 12);
  // Bounding the counts first keeps the sum below from overflowing, and refusing zero words
  // guarantees four bytes for the SPIR-V magic check.
  if (message_bytes > kMaxMessageBytes || words == 0 || words > kMaxSpirvWords) return false;
  // With 10 message bytes and 5 words the file must be 16 + 10 + 20 = 46 bytes; a cut-off or
  // longer file is refused.
  const std::size_t expected = kHeaderSize + message_bytes + static_cast<std::size_t>(words) * 4;
  if (bytes.size() != expected) return false;
  // The messages are not padded, so the code may start at an odd offset (26 in that example) and
  // is read through GetU32.
  const std::uint8_t* code = bytes.data() + kHeaderSize + message_bytes;
  if (GetU32(code) != kSpirvMagic) return false;
  // The outputs are first touched here, so a refused entry leaves them as they were.
  spirv->resize(words);
  for (std::uint32_t i = 0; i < words; ++i) (*spirv)[i] = GetU32(code + 4 * i);
  if (messages) messages->assign(reinterpret_cast<const char*>(bytes.data() + kHeaderSize), message_bytes);
  return true;
}

bool StoreCachedShader(const std::string& folder, const std::string& key, const std::vector<std::uint32_t>& spirv,
                       const std::string& messages) {
  // Mirrors the loader's checks, so that no entry is written that it would refuse.
  if (folder.empty() || key.empty() || spirv.empty() || spirv[0] != kSpirvMagic) return false;
  if (messages.size() > kMaxMessageBytes || spirv.size() > kMaxSpirvWords) return false;
  // kFileMagic has no terminating null, so its length has to be given.
  std::string out(kFileMagic, 4);
  PutU32(&out, kFileVersion);
  PutU32(&out, static_cast<std::uint32_t>(messages.size()));
  PutU32(&out, static_cast<std::uint32_t>(spirv.size()));
  out += messages;
  out.reserve(out.size() + spirv.size() * 4);
  for (std::uint32_t w : spirv) PutU32(&out, w);
  // Must be the same subfolder that ShaderCachePath uses, or the write would target a folder not
  // created here.
  const std::string dir = JoinPath(folder, "spirv");
  if (!DirectoryExists(dir) && !CreateDirectoryTree(dir)) return false;
  return WriteWholeFile(ShaderCachePath(folder, key), out);
}

std::string PipelineCachePath(const std::string& folder, std::uint64_t adapter_luid) {
  char name[48];
  // Zero-padded to 16 digits: 0x1a2b gives "pipelines-0000000000001a2b.bin", 30 characters, well
  // within the buffer.
  std::snprintf(name, sizeof(name), "pipelines-%016llx.bin", static_cast<unsigned long long>(adapter_luid));
  return JoinPath(folder, name);
}

HlslCompileResult CompileHlslCached(std::string_view text, const std::string& name, const std::string& entry,
                                    const std::string& target, std::uint32_t flags,
                                    const HlslIncludeResolver& resolver) {
  const std::string folder = ShaderCacheFolder();
  std::string key;
  std::vector<ShaderIncludeText> includes;
  // The resolver runs here even on a hit, and again inside CompileHlsl on a miss. It must return
  // the same texts both times, or the output would be stored under the key of other text.
  if (!folder.empty() && CollectIncludes(text, name, resolver, 0, &includes)) {
    key = ShaderCacheKey(CompilerIdentity(), name, entry, target, flags, text, includes);
  }
  HlslCompileResult out;
  if (!key.empty() && LoadCachedShader(folder, key, &out.spirv, &out.messages)) {
    out.ok = true;
    return out;
  }
  out = CompileHlsl(text, name, entry, target, flags, resolver);
  if (out.ok && !key.empty()) StoreCachedShader(folder, key, out.spirv, out.messages);  // a failed store costs nothing
  return out;
}

}  // namespace torvex
