// The JSON model loader, the model folder and the texture step both model
// loaders share.
#include <algorithm>
#include <cstdio>

#include "platform/debug_output.h"
#include "plugin/motion/io/json_reader.h"
#include "plugin/motion/model/json_fields.h"
#include "plugin/motion/model/model_data.h"
#include "plugin/motion/model/motion_files.h"

namespace velmotion {
namespace {

// Every element of an array (or member count of an object) yields one record.
template <typename Fn>
void ForEach(const JsonNode& list, Fn fn) {
  for (std::size_t i = 0; i < list.Size(); ++i) fn(list.At(i));
}

// Appends to `out` without clearing it. Elements that are not strings, and empty strings, are
// skipped, so ["a", 3, ""] adds only "a" and the result can be shorter than the list.
void ReadStrings(const JsonNode& list, std::vector<std::string>* out) {
  ForEach(list, [&](const JsonNode& item) {
    if (item.kind == JsonKind::String && !item.text.empty()) out->push_back(item.text);
  });
}

// Each element gives exactly one point, with 0 for a missing coordinate, so {"x": 2} becomes (2,
// 0). Nothing is skipped, so a point keeps the position it has in the file.
std::vector<Vec2> ReadPoints(const JsonNode& list) {
  std::vector<Vec2> points;
  ForEach(list, [&](const JsonNode& p) { points.push_back({Float(p, "x", 0.0f), Float(p, "y", 0.0f)}); });
  return points;
}

// Forms stay in file order; unlike a drawable's order keys, they are not sorted by value here.
std::vector<KeyForm> ReadKeyForms(const JsonNode& list) {
  std::vector<KeyForm> forms;
  ForEach(list, [&](const JsonNode& k) {
    forms.push_back({Float(k, "value", 0.0f), Float(k, "value2", 0.0f), ReadPoints(k.Member("offsets"))});
  });
  return forms;
}

// Matching is exact and case-sensitive; "angle" and any unknown spelling reach the last return.
PhysicsAxis AxisOf(const std::string& type) {
  if (type == "x" || type == "X" || type == "translateX") return PhysicsAxis::x;
  if (type == "y" || type == "Y" || type == "translateY") return PhysicsAxis::y;
  return PhysicsAxis::angle;
}

std::string AxisText(const JsonNode& node) {
  const std::string angle = "angle";
  return node.Member("type").AsString(angle);
}

// Fills only the sub-record of the chosen type; the other two keep their struct defaults. A
// missing or unknown type is read as a warp, which is also the type a new Deformer starts with.
Deformer ReadDeformer(const JsonNode& n) {
  Deformer d;
  d.name = Text(n, "name");
  d.parent = Text(n, "parent");
  // A named local, because `type` is a reference that may refer to the fallback; a temporary would
  // be gone by the comparisons below.
  const std::string warp = "warp";
  const std::string& type = n.Member("type").AsString(warp);
  if (type == "rotation") {
    d.type = DeformerType::rotation;
    auto& r = d.rotation;
    r.pivotX = Float(n, "pivotX", 0.0f);
    r.pivotY = Float(n, "pivotY", 0.0f);
    r.baseAngle = Float(n, "baseAngle", 0.0f);
    r.baseScale = Float(n, "baseScale", 1.0f);
    r.reflectX = Bool(n, "reflectX", false);
    r.reflectY = Bool(n, "reflectY", false);
  } else if (type == "rotate3d") {
    d.type = DeformerType::rotate3d;
    auto& r = d.rotate3d;
    r.pivotX = Float(n, "pivotX", 0.0f);
    r.pivotY = Float(n, "pivotY", 0.0f);
    r.pivotZ = Float(n, "pivotZ", 0.0f);
    r.focal = Float(n, "focal", 1500.0f);
    r.curveRadius = Float(n, "curveRadius", 0.0f);
    r.curveRadiusY = Float(n, "curveRadiusY", 0.0f);
    r.depthScale = Float(n, "depthScale", 1.0f);
    r.yawParam = Text(n, "yawParam");
    r.pitchParam = Text(n, "pitchParam");
    r.rollParam = Text(n, "rollParam");
    r.yawScale = Float(n, "yawScale", 1.0f);
    r.pitchScale = Float(n, "pitchScale", 1.0f);
    r.rollScale = Float(n, "rollScale", 1.0f);
  } else {
    auto& w = d.warp;
    w.gridRows = Int(n, "gridRows", 3);
    w.gridCols = Int(n, "gridCols", 3);
    w.originX = Float(n, "originX", 0.0f);
    w.originY = Float(n, "originY", 0.0f);
    // The fallback size is 256 rather than the struct's 0, so a warp without a stated size still
    // spans an area.
    w.width = Float(n, "width", 256.0f);
    w.height = Float(n, "height", 256.0f);
  }
  return d;
}

// The order of steps matters: `drawOrder` has to be set before the order keys, which fall back on
// it, and `vertices` before the triangles, which are checked against their number.
Drawable ReadDrawable(const JsonNode& n) {
  Drawable d;
  d.name = Text(n, "name");
  d.texture = Text(n, "texture");
  d.deformer = Text(n, "deformer");
  d.drawOrder = Int(n, "drawOrder", 0);
  d.alpha = Float(n, "alpha", 1.0f);
  d.visible = Bool(n, "visible", true);
  d.part = Text(n, "part");
  d.group = Text(n, "group");
  // The list wins over the single "mask" name whenever its key exists, even if no usable name
  // comes out of it.
  if (n.Has("masks")) {
    ReadStrings(n.Member("masks"), &d.masks);
  } else if (const std::string mask = Text(n, "mask"); !mask.empty()) {
    d.masks.push_back(mask);
  }
  d.maskInverted = Bool(n, "maskInverted", false);
  const std::string normal = "normal";
  const std::string& blend = n.Member("blend").AsString(normal);
  d.blend = blend == "multiply" ? DrawBlendMode::multiply : blend == "add" ? DrawBlendMode::add : DrawBlendMode::normal;
  // The integer is signed and the cast keeps its bits: -65536 is 0xFFFF0000, giving a=255, r=255,
  // g=0, b=0. The fallback -1 is 0xFFFFFFFF, opaque white, the same as the struct default.
  if (n.Has("multiplyColor")) d.multiplyColor = ColorFromArgb(static_cast<std::uint32_t>(Int(n, "multiplyColor", -1)));
  ForEach(n.Member("vertices"), [&](const JsonNode& v) {
    d.vertices.push_back({Float(v, "x", 0.0f), Float(v, "y", 0.0f), Float(v, "u", 0.0f), Float(v, "v", 0.0f)});
  });
  d.depth = Float(n, "depth", 0.0f);
  // Stored at the file's length, neither padded nor cut to the vertex count, so a reader must
  // check the size before indexing it by vertex.
  ForEach(n.Member("vertexDepth"), [&](const JsonNode& v) { d.vertexDepth.push_back(v.AsFloat(0.0f)); });
  if (n.Has("orderParam")) {
    d.orderParam = Text(n, "orderParam");
    // A key without its own order takes the drawable's `drawOrder`.
    ForEach(n.Member("orderKeys"),
            [&](const JsonNode& k) { d.orderKeys.push_back({Float(k, "value", 0.0f), Int(k, "order", d.drawOrder)}); });
    // Establishes the ascending order that the field promises, whatever order the file uses. Keys
    // with equal values may end up in either order.
    std::sort(d.orderKeys.begin(), d.orderKeys.end(),
              [](const OrderKey& a, const OrderKey& b) { return a.value < b.value; });
  }
  // An index above 65535 cannot be stored in 16 bits; such a triangle is dropped.
  const auto count = static_cast<std::int64_t>(std::min<std::size_t>(d.vertices.size(), 65536));
  // With 4 vertices the valid indices are 0 to 3, so [0, 1, 4] is dropped. The `return` leaves
  // only the lambda, and the loop goes on with the next triangle.
  ForEach(n.Member("triangles"), [&](const JsonNode& t) {
    const std::int64_t i[3] = {t.At(0).AsInt(0), t.At(1).AsInt(0), t.At(2).AsInt(0)};
    // The range test comes before the narrowing below; otherwise -1 would turn into 65535 and
    // could pass for a real index.
    for (std::int64_t k : i) {
      if (k < 0 || k >= count) return;
    }
    d.triangles.push_back({{static_cast<std::uint16_t>(i[0]), static_cast<std::uint16_t>(i[1]),
                            static_cast<std::uint16_t>(i[2])}});
  });
  return d;
}

PhysicsChain ReadPhysics(const JsonNode& n) {
  PhysicsChain c;
  c.name = Text(n, "name");
  c.param = Text(n, "param");
  c.stiffness = Float(n, "stiffness", 0.3f);
  c.damping = Float(n, "damping", 0.7f);
  c.gravity = Float(n, "gravity", 0.5f);
  c.wind = Float(n, "wind", 0.0f);
  c.mass = Float(n, "mass", 1.0f);
  c.length = Float(n, "length", 1.0f);
  c.delayMs = Float(n, "delayMs", 0.0f);
  // Without the key the direction stays at the struct's (0, 1). An object that gives only x still
  // gets y = 1.
  if (n.Has("gravityDir")) {
    const JsonNode& g = n.Member("gravityDir");
    c.gravityDir = {Float(g, "x", 0.0f), Float(g, "y", 1.0f)};
  }
  // Keeps the promise that `segments` is never below 1: 0 or -3 in the file becomes 1.
  c.segments = std::max(1, Int(n, "segments", 1));
  ForEach(n.Member("segmentLengths"), [&](const JsonNode& v) { c.segmentLengths.push_back(v.AsFloat(1.0f)); });
  ForEach(n.Member("inputs"), [&](const JsonNode& i) {
    PhysicsInput in{Text(i, "param"), AxisOf(AxisText(i)), Float(i, "scale", 1.0f), Bool(i, "reflect", false)};
    // An entry that names no parameter has nothing to read from, so it is left out.
    if (!in.param.empty()) c.inputs.push_back(std::move(in));
  });
  ForEach(n.Member("outputs"), [&](const JsonNode& o) {
    // The fallback bounds are both 0, which means unbounded, because bounds apply only when max >
    // min.
    PhysicsOutput out{Text(o, "param"),         AxisOf(AxisText(o)),    Float(o, "scale", 1.0f),
                      Float(o, "weight", 1.0f), Bool(o, "reflect", false), Float(o, "min", 0.0f),
                      Float(o, "max", 0.0f),    Int(o, "segment", 0)};
    if (!out.param.empty()) c.outputs.push_back(std::move(out));
  });
  return c;
}

}  // namespace

// Accepts both separators and keeps the last one, so a relative path can be appended directly:
// "a/b\c.json" gives "a/b\", and "c.json" gives an empty string.
std::string ModelFolderOf(const std::string& path) {
  const auto last = path.find_last_of("/\\");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// model := {version, canvas, textures, parameters, deformers, drawables, paramBindings,
//           deformerBindings, physics, poseGroups, hitAreas, glues, eyeBlinkParams,
//           lipSyncParams, motions, expressions}
bool MotionModel::LoadFromFile(const std::string& path) {
  // The document is checked before any field is written, so a failed parse leaves the model as it
  // was. The lists below are appended to, so loading into a model that already has records would
  // add to them.
  const JsonNode doc = ParseJsonFile(path);
  if (doc.kind != JsonKind::Object) {
    torvex::DebugOut("[velmotion] MotionModel::LoadFromFile — JSON パース失敗\n");
    return false;
  }
  baseDir = ModelFolderOf(path);
  version = Int(doc, "version", 1);
  if (doc.Has("canvas")) {
    const JsonNode& c = doc.Member("canvas");
    // Size comes before origin because the origin falls back to the centre: a width of 800 without
    // "originX" gives 400. Without a canvas object the struct defaults stay.
    width = Int(c, "width", 1024);
    height = Int(c, "height", 1024);
    originX = Float(c, "originX", static_cast<float>(width) / 2.0f);
    originY = Float(c, "originY", static_cast<float>(height) / 2.0f);
  }
  ForEach(doc.Member("textures"), [&](const JsonNode& t) { textures.push_back({Text(t, "name"), Text(t, "path")}); });
  ForEach(doc.Member("parameters"), [&](const JsonNode& p) {
    parameters.push_back({Text(p, "name"), Float(p, "default", 0.0f), Float(p, "min", -1.0f), Float(p, "max", 1.0f)});
  });
  ForEach(doc.Member("deformers"), [&](const JsonNode& d) { deformers.push_back(ReadDeformer(d)); });
  ForEach(doc.Member("drawables"), [&](const JsonNode& d) { drawables.push_back(ReadDrawable(d)); });
  ForEach(doc.Member("paramBindings"), [&](const JsonNode& b) {
    paramBindings.push_back({Text(b, "param"), Text(b, "param2"), Text(b, "drawable"), ReadKeyForms(b.Member("keyForms"))});
  });
  ForEach(doc.Member("deformerBindings"), [&](const JsonNode& b) {
    // The rotation forms start empty and are filled below, since they carry an angle and a scale
    // instead of offsets.
    DeformerBinding binding{Text(b, "param"), Text(b, "param2"), Text(b, "deformer"),
                            ReadKeyForms(b.Member("warpKeyForms")), {}};
    ForEach(b.Member("rotationKeyForms"), [&](const JsonNode& k) {
      binding.rotationKeyForms.push_back(
          {Float(k, "value", 0.0f), Float(k, "value2", 0.0f), Float(k, "angle", 0.0f), Float(k, "scale", 1.0f)});
    });
    deformerBindings.push_back(std::move(binding));
  });
  ForEach(doc.Member("physics"), [&](const JsonNode& p) { physics.push_back(ReadPhysics(p)); });
  ForEach(doc.Member("poseGroups"), [&](const JsonNode& g) {
    PoseGroup group{Text(g, "name"), {}, Float(g, "fadeMs", 500.0f)};
    ReadStrings(g.Member("parts"), &group.parts);
    // A group without usable part names is dropped, because users of `parts` may rely on a first
    // element.
    if (!group.parts.empty()) poseGroups.push_back(std::move(group));
  });
  ForEach(doc.Member("hitAreas"), [&](const JsonNode& h) {
    HitArea area{Text(h, "name"), Text(h, "drawable"), ReadPoints(h.Member("polygon"))};
    if (!area.name.empty()) hitAreas.push_back(std::move(area));
  });
  ForEach(doc.Member("glues"), [&](const JsonNode& g) {
    Glue glue{Text(g, "a"), Text(g, "b"), {}};
    ForEach(g.Member("pairs"), [&](const JsonNode& p) {
      glue.pairs.push_back({static_cast<std::uint16_t>(Int(p, "ia", 0)), static_cast<std::uint16_t>(Int(p, "ib", 0)),
                            Float(p, "weight", 0.5f)});
    });
    // A glue needs both drawable names and at least one pair; this check upholds the "never empty"
    // rule of `pairs`.
    if (!glue.a.empty() && !glue.b.empty() && !glue.pairs.empty()) glues.push_back(std::move(glue));
  });
  ReadStrings(doc.Member("eyeBlinkParams"), &eyeBlinkParams);
  ReadStrings(doc.Member("lipSyncParams"), &lipSyncParams);
  ForEach(doc.Member("motions"), [&](const JsonNode& m) {
    Motion motion;
    ReadMotionEntry(m, &motion);
    motions.push_back(std::move(motion));
  });
  ForEach(doc.Member("expressions"), [&](const JsonNode& e) {
    Expression expression;
    ReadExpressionEntry(e, &expression);
    expressions.push_back(std::move(expression));
  });
  // Runs last because it walks the texture list filled above. A missing image is only reported,
  // and the model still counts as loaded.
  if (!LoadTextures(baseDir)) torvex::DebugOut("[velmotion] MotionModel::LoadFromFile — テクスチャロード一部失敗\n");
  return true;
}

// `folder` is put in front of each path as it is, so it must be empty or end with a separator, as
// ModelFolderOf returns it. One failure does not stop the loop; the remaining textures are still
// decoded.
bool MotionModel::LoadTextures(const std::string& folder) {
  bool all_loaded = true;
  for (const ModelTexture& texture : textures) {
    const std::string full_path = folder + texture.path;
    TextureImage image;
    if (LoadTextureImage(full_path, &image)) {
      // Images are keyed by texture name, so of two textures with the same name the later one that
      // decodes stays.
      textureImages.insert_or_assign(texture.name, std::move(image));
      continue;
    }
    char line[512];
    std::snprintf(line, sizeof(line), "[velmotion] テクスチャロード失敗: %s (%s)", texture.name.c_str(),
                  full_path.c_str());
    torvex::DebugOut(line);
    // Sent separately so that the line still ends properly when a long path is cut to fit the
    // buffer.
    torvex::DebugOut("\n");
    all_loaded = false;
  }
  return all_loaded;
}

// The pointer refers into the map. It stays valid while other names are added, but not after
// ReleaseTextureImages.
const TextureImage* MotionModel::FindTextureImage(const std::string& name) const {
  const auto it = textureImages.find(name);
  return it == textureImages.end() || it->second.Empty() ? nullptr : &it->second;
}

// The `textures` list stays, so LoadTextures can decode the images again.
void MotionModel::ReleaseTextureImages() { textureImages.clear(); }

}  // namespace velmotion
