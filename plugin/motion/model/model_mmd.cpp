// The MMD1 binary model loader.
//
//   header  "MMD1" u16 version(1) u16 - u32 chunkCount u32 -
//   chunk   tag[4] u32 size, then `size` bytes ("END\0" ends the file)
//
// Little-endian throughout; a `str` is a u16 byte count and the bytes.
#include <cstring>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/model/model_data.h"

namespace velmotion {
namespace {

void Report(const char* text) {
  torvex::DebugOut(text);
  torvex::DebugOut("\n");
}

// Reads little-endian values from memory. Once a read runs past the end,
// every later read yields zeros and the reader stays failed.
class ByteReader final {
 public:
  // Keeps a reference, not a copy: the string must outlive the reader and stay unchanged.
  explicit ByteReader(const std::string& data) : m_data(data) {}

  bool Failed() const { return m_failed; }
  std::size_t Position() const { return m_pos; }
  std::size_t Remaining() const { return m_failed ? 0 : m_data.size() - m_pos; }

  bool Read(void* out, std::size_t n) {
    // Compares with the bytes left instead of adding `n` to the position, which could wrap for a
    // huge `n`. The subtraction cannot go below zero because `m_pos` never passes the size.
    if (m_failed || n > m_data.size() - m_pos) {
      m_failed = true;
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, m_data.data() + m_pos, n);
    m_pos += n;
    return true;
  }
  // Takes 64 bits so that a start plus a 32-bit size cannot wrap before the check. Seeking never
  // clears an earlier failure.
  void Seek(std::uint64_t pos) {
    if (pos > m_data.size()) {
      m_failed = true;
    } else if (!m_failed) {
      m_pos = static_cast<std::size_t>(pos);
    }
  }
  std::uint8_t U8() {
    std::uint8_t b[1];
    Read(b, 1);
    return b[0];
  }
  std::uint16_t U16() {
    std::uint8_t b[2];
    Read(b, 2);
    // The low byte comes first: 0x34, 0x12 gives 0x1234 on any host.
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t U32() {
    std::uint8_t b[4];
    Read(b, 4);
    // Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more would
    // not fit a signed int when shifted by 24.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float value;
    // Copying the bits is the defined way to reinterpret them as a float; a pointer cast would
    // break the aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  bool Flag() { return U8() != 0; }
  std::string Str() {
    const std::uint16_t length = U16();
    std::string text(length, '\0');
    // A cut-off string comes back empty rather than as a run of zero bytes. The length is 16-bit,
    // so at most 65535 bytes are reserved before the read is checked.
    if (!Read(text.data(), length)) text.clear();
    return text;
  }
  /// A count of entries of at least `min_bytes` each; a count the rest of the
  /// data cannot hold fails the reader instead of sizing a list to it.
  std::uint32_t Count(std::size_t min_bytes) {
    const std::uint32_t n = U32();
    // The product is formed in 64 bits so that it cannot wrap. For example, 1000 vertices of 16
    // bytes need 16000 bytes, and with 15999 left the reader fails and the count becomes 0.
    if (static_cast<std::uint64_t>(n) * min_bytes > Remaining()) {
      m_failed = true;
      return 0;
    }
    return n;
  }

 private:
  const std::string& m_data;
  std::size_t m_pos = 0;
  bool m_failed = false;
};

// Smallest encodings of each entry, for the count check.
constexpr std::size_t kStrMin = 2;
constexpr std::size_t kVertexBytes = 16;
constexpr std::size_t kTriangleBytes = 6;
constexpr std::size_t kOffsetBytes = 8;
// A float value and an offset count of zero, 4 + 4 bytes.
constexpr std::size_t kKeyFormMin = 8;
constexpr std::size_t kRotationKeyBytes = 8;
constexpr std::size_t kCurveMin = kStrMin + 4;
// Four floats and one flag byte.
constexpr std::size_t kKeyframeBytes = 17;
constexpr std::size_t kExprParamMin = kStrMin + 5;

// Sizes the list to the count read next, or empties it when that count is refused. Callers then
// fill the entries in place.
template <typename T>
void Resize(std::vector<T>* list, ByteReader* in, std::size_t min_bytes) {
  list->resize(in->Count(min_bytes));
}

std::vector<Vec2> ReadOffsets(ByteReader* in) {
  std::vector<Vec2> offsets(in->Count(kOffsetBytes));
  for (Vec2& o : offsets) {
    o.x = in->F32();
    o.y = in->F32();
  }
  return offsets;
}

// Reads the payload of one chunk. A tag that matches no branch reads nothing, and the caller's
// Seek steps over it. Errors are not returned: after a failed read the loops run on with zeros,
// bounded by counts already checked, and the caller asks Failed().
void ReadChunk(const char* tag, ByteReader* in, MotionModel* m) {
  if (std::memcmp(tag, "CNVS", 4) == 0) {
    m->width = in->I32();
    m->height = in->I32();
    m->originX = in->F32();
    m->originY = in->F32();
  } else if (std::memcmp(tag, "TXTR", 4) == 0) {
    Resize(&m->textures, in, 2 * kStrMin);
    for (ModelTexture& t : m->textures) {
      t.name = in->Str();
      t.path = in->Str();
    }
  } else if (std::memcmp(tag, "PARM", 4) == 0) {
    Resize(&m->parameters, in, kStrMin + 12);
    for (ModelParameter& p : m->parameters) {
      p.name = in->Str();
      p.defaultValue = in->F32();
      p.min = in->F32();
      p.max = in->F32();
    }
  } else if (std::memcmp(tag, "DEFM", 4) == 0) {
    // 13 is the flag byte plus the three floats of a rotation. A warp needs 25 there, so the
    // shorter form has to set the minimum, or valid rotations near the end of the data would be
    // refused.
    Resize(&m->deformers, in, 2 * kStrMin + 13);
    for (Deformer& d : m->deformers) {
      d.name = in->Str();
      d.parent = in->Str();
      // Zero means warp and any other value rotation; this format has no rotate3d. A rotation's
      // scale and reflection keep their struct defaults.
      if (!in->Flag()) {
        d.type = DeformerType::warp;
        d.warp.gridRows = in->I32();
        d.warp.gridCols = in->I32();
        d.warp.originX = in->F32();
        d.warp.originY = in->F32();
        d.warp.width = in->F32();
        d.warp.height = in->F32();
      } else {
        d.type = DeformerType::rotation;
        d.rotation.pivotX = in->F32();
        d.rotation.pivotY = in->F32();
        d.rotation.baseAngle = in->F32();
      }
    }
  } else if (std::memcmp(tag, "DRAW", 4) == 0) {
    // A repeated DRAW chunk replaces the drawables whole. Keeping the earlier
    // triangles would leave them pointing past a smaller new vertex list.
    m->drawables.assign(in->Count(3 * kStrMin + 21), Drawable());
    // The minimum of 27 bytes is three empty strings (6), then order, alpha and colour (12), the
    // visible flag (1) and two zero counts (8).
    for (Drawable& d : m->drawables) {
      d.name = in->Str();
      d.texture = in->Str();
      d.deformer = in->Str();
      d.drawOrder = in->I32();
      d.alpha = in->F32();
      d.visible = in->Flag();
      d.multiplyColor = ColorFromArgb(in->U32());
      d.vertices.resize(in->Count(kVertexBytes));
      for (DrawableVertex& v : d.vertices) {
        v.x = in->F32();
        v.y = in->F32();
        v.u = in->F32();
        v.v = in->F32();
      }
      const std::uint32_t triangles = in->Count(kTriangleBytes);
      d.triangles.reserve(triangles);
      for (std::uint32_t i = 0; i < triangles; ++i) {
        const std::uint16_t a = in->U16(), b = in->U16(), c = in->U16();
        const std::size_t nv = d.vertices.size();
        // All three indices are read before the test, so a dropped triangle still moves the reader
        // on to the next one. The vertices must already be in place for this check.
        if (a < nv && b < nv && c < nv) d.triangles.push_back({{a, b, c}});
      }
    }
  } else if (std::memcmp(tag, "PBND", 4) == 0) {
    Resize(&m->paramBindings, in, 2 * kStrMin + 4);
    for (ParamBinding& b : m->paramBindings) {
      b.param = in->Str();
      b.drawable = in->Str();
      Resize(&b.keyForms, in, kKeyFormMin);
      for (KeyForm& k : b.keyForms) {
        // The format has no second parameter, so `param2` and `value2` keep their defaults.
        k.value = in->F32();
        k.offsets = ReadOffsets(in);
      }
    }
  } else if (std::memcmp(tag, "DBND", 4) == 0) {
    Resize(&m->deformerBindings, in, 2 * kStrMin + 8);
    for (DeformerBinding& b : m->deformerBindings) {
      b.param = in->Str();
      b.deformer = in->Str();
      Resize(&b.warpKeyForms, in, kKeyFormMin);
      for (KeyForm& k : b.warpKeyForms) {
        k.value = in->F32();
        k.offsets = ReadOffsets(in);
      }
      Resize(&b.rotationKeyForms, in, kRotationKeyBytes);
      for (RotationKeyForm& k : b.rotationKeyForms) {
        // No scale is stored; it stays 1, which leaves the base scale unchanged when multiplied
        // in.
        k.value = in->F32();
        k.angle = in->F32();
      }
    }
  } else if (std::memcmp(tag, "PHYS", 4) == 0) {
    Resize(&m->physics, in, 2 * kStrMin + 16);
    for (PhysicsChain& c : m->physics) {
      // Only these fields are stored. Inputs and outputs stay empty, and mass, length and segments
      // keep their struct defaults.
      c.name = in->Str();
      c.param = in->Str();
      c.stiffness = in->F32();
      c.damping = in->F32();
      c.gravity = in->F32();
      c.wind = in->F32();
    }
  } else if (std::memcmp(tag, "MOTN", 4) == 0) {
    Resize(&m->motions, in, kStrMin + 17);
    for (Motion& motion : m->motions) {
      motion.name = in->Str();
      motion.duration = in->F32();
      motion.loop = in->Flag();
      motion.fadeIn = in->F32();
      motion.fadeOut = in->F32();
      Resize(&motion.curves, in, kCurveMin);
      for (MotionCurve& curve : motion.curves) {
        curve.param = in->Str();
        Resize(&curve.keyframes, in, kKeyframeBytes);
        for (Keyframe& k : curve.keyframes) {
          k.time = in->F32();
          k.value = in->F32();
          k.inTangent = in->F32();
          k.outTangent = in->F32();
          k.stepped = in->Flag();
        }
      }
    }
  } else if (std::memcmp(tag, "EXPR", 4) == 0) {
    Resize(&m->expressions, in, kStrMin + 12);
    for (Expression& e : m->expressions) {
      e.name = in->Str();
      e.fadeIn = in->F32();
      e.fadeOut = in->F32();
      Resize(&e.params, in, kExprParamMin);
      for (ExpressionParam& p : e.params) {
        p.param = in->Str();
        p.value = in->F32();
        p.blend = in->U8();
      }
    }
  }
}

}  // namespace

bool MotionModel::LoadFromMmdFile(const std::string& path) {
  if (!IsAcceptablePath(path)) return false;
  const std::string folder = ModelFolderOf(path);
  std::string data;
  if (IsPackPath(path)) {
    if (!ReadPackFileViaHost(path, &data)) {
      Report("[velmotion] LoadFromMmdFile — pack のファイルを読めません");
      return false;
    }
  } else {
    std::vector<std::uint8_t> bytes;
    if (!torvex::ReadWholeFile(path, &bytes)) {
      Report("[velmotion] LoadFromMmdFile — ファイルを開けません");
      return false;
    }
    // Copied into a string so that both sources feed the same ByteReader.
    data.assign(bytes.begin(), bytes.end());
  }
  ByteReader in(data);
  char magic[4];
  in.Read(magic, 4);
  const std::uint16_t file_version = in.U16();
  in.U16();
  const std::uint32_t chunk_count = in.U32();
  in.U32();
  // One check covers the whole header, because a failed reader stays failed. It comes before the
  // magic test, so a file that is too short is reported as such.
  if (in.Failed()) {
    Report("[velmotion] LoadFromMmdFile — ヘッダ読み込み失敗");
    return false;
  }
  if (std::memcmp(magic, "MMD1", 4) != 0) {
    Report("[velmotion] LoadFromMmdFile — 無効なマジックナンバー");
    return false;
  }
  if (file_version != 1) {
    Report("[velmotion] LoadFromMmdFile — 未対応バージョン");
    return false;
  }
  // Cleared only once the header is accepted, so a file refused earlier leaves the model
  // untouched. A failure after this point leaves it partly filled.
  Reset();
  // Loading ends at the END chunk or after `chunk_count` chunks, whichever comes first; a count of
  // 0 gives an empty model that still loads.
  for (std::uint32_t done = 0; done < chunk_count; ++done) {
    char tag[4];
    in.Read(tag, 4);
    const std::uint32_t size = in.U32();
    if (in.Failed()) {
      Report("[velmotion] LoadFromMmdFile — チャンクヘッダ読み込み失敗");
      return false;
    }
    if (std::memcmp(tag, "END\0", 4) == 0) break;
    const std::size_t start = in.Position();
    ReadChunk(tag, &in, this);
    // The stated size decides where the next chunk starts, however much ReadChunk consumed, which
    // also skips unknown chunks and extra trailing fields. After the 16-byte header and an 8-byte
    // chunk header, the first payload starts at 24; with size 16 the next tag is at 40.
    in.Seek(static_cast<std::uint64_t>(start) + size);
    if (in.Failed()) {
      Report("[velmotion] LoadFromMmdFile — チャンクデータ読み込みエラー");
      return false;
    }
  }
  // Drawing indexes the vertex lists with these without further checks.
  if (!TrianglesWithinVertices(*this)) {
    Report("[velmotion] LoadFromMmdFile — チャンクデータ読み込みエラー");
    return false;
  }
  // Missing images are reported but do not fail the load, as in the JSON loader.
  if (!LoadTextures(folder)) Report("[velmotion] LoadFromMmdFile — テクスチャロード一部失敗");
  Report("[velmotion] LoadFromMmdFile — ロード成功");
  return true;
}

}  // namespace velmotion
