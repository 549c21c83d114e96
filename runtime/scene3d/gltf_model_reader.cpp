// The model half of the glTF reader: triangle primitives into CPU meshes,
// materials, meshes, the node tree with its scene roots, skins, and the
// node matrices and rest-pose bounds computed from them. A key of the wrong
// kind reads as its default; only unreadable positions, indices and
// inverse-bind matrices fail a load.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/scene3d/gltf_reader.h"

namespace torvex {
namespace {

// Converts the JSON of a glTF model into meshes, materials, nodes and skins, then derives node
// matrices and bounds. ReadMeshes hands each triangle primitive to ReadPrimitive, which decodes
// its accessors and fills in missing normals, tangents and indices. ReadNodes has to run before
// ReadSkins, which checks joints against the node count. ComputeBounds needs both meshes and nodes
// and gets its placements from ComputeGlobalMatrices, which also serves animated poses.
float GltfFloatOf(const JsonValue& value, float fallback) {
  return value.IsNumber() ? static_cast<float>(value.number) : fallback;
}

// A member that names an accessor: a number whose 32-bit truncation is not negative.
bool GltfAccessorIndexOf(const JsonValue& value, std::int32_t* index) {
  if (!value.IsNumber()) return false;
  *index = value.AsInt(-1);
  return *index >= 0;
}

// The node index a list element names, when it is one of `count` nodes.
bool GltfNodeIndexOf(const JsonValue& value, std::size_t count, std::int32_t* index) {
  if (!value.IsNumber()) return false;
  *index = value.AsInt(-1);
  return *index >= 0 && static_cast<std::size_t>(*index) < count;
}

std::uint8_t GltfColorByte(float value) {
  // Written as a negated test so that NaN also gives 0.
  if (!(value > 0.0f)) return 0;
  // Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1.0 gives 255.5, cut to 255.
  return static_cast<std::uint8_t>(std::min(value, 1.0f) * 255.0f + 0.5f);
}

// M (p, 1) for an affine matrix.
void GltfMoveCorner(const vk3d::Matrix4& m, const float p[3], float out[3]) {
  // The translation sits in column 3; the bottom row is not evaluated, so a projective matrix
  // would give wrong points.
  for (int row = 0; row < 3; ++row) {
    out[row] = m.At(row, 0) * p[0] + m.At(row, 1) * p[1] + m.At(row, 2) * p[2] + m.At(row, 3);
  }
}

}  // namespace

// Widens three-component colours to four with alpha 1, so ReadPrimitive can treat both forms
// alike. It returns false, with colors empty, when the attribute does not fit.
bool GltfReader::ReadColor3(const JsonValue& root, const JsonValue& attributes, std::vector<float>& colors,
                            std::uint64_t vertexCount) {
  colors.clear();
  std::int32_t index = -1;
  if (!GltfAccessorIndexOf(attributes.Find("COLOR_0"), &index)) return false;
  std::vector<float> values;
  std::int32_t components = 0;
  std::uint64_t count = 0;
  if (!ReadAccessor(root, index, values, components, count) || components != 3 || count != vertexCount) return false;
  colors.reserve(static_cast<std::size_t>(count) * 4);
  for (std::uint64_t i = 0; i < count; ++i) {
    colors.insert(colors.end(), values.begin() + static_cast<std::ptrdiff_t>(3 * i),
                  values.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
    colors.push_back(1.0f);
  }
  return true;
}

// Builds one primitive in a fixed order: attributes, vertices, indices, then derived data. It
// returns false for unusable positions or indices; a faulty optional attribute is treated as
// absent.
bool GltfReader::ReadPrimitive(const JsonValue& root, const JsonValue& primitive, GltfPrimitive* out) {
  const JsonValue& attributes = primitive.Find("attributes");
  std::int32_t position_index = -1;
  if (!GltfAccessorIndexOf(attributes.Find("POSITION"), &position_index)) {
    error = "primitive に POSITION が無い";
    return false;
  }
  std::vector<float> positions;
  std::int32_t components = 0;
  std::uint64_t n = 0;
  if (!ReadAccessor(root, position_index, positions, components, n)) return false;
  if (components != 3) {
    error = "POSITION が VEC3 でない";
    return false;
  }
  // An optional attribute counts only with the right shape and one element a vertex.
  const auto optional = [&](const char* name, std::int32_t wanted, std::vector<float>& values) {
    std::int32_t index = -1;
    std::int32_t comps = 0;
    std::uint64_t count = 0;
    // A failed read may leave part of the data behind, so values is cleared and the has_ flags
    // agree with the arrays.
    if (!GltfAccessorIndexOf(attributes.Find(name), &index) || !ReadAccessor(root, index, values, comps, count) ||
        comps != wanted || count != n) {
      values.clear();
      return false;
    }
    return true;
  };
  std::vector<float> normals, uvs, tangents, joints, weights, colors;
  const bool has_normals = optional("NORMAL", 3, normals);
  const bool has_uvs = optional("TEXCOORD_0", 2, uvs);
  const bool has_tangents = optional("TANGENT", 4, tangents);
  const bool has_joints = optional("JOINTS_0", 4, joints);
  const bool has_weights = optional("WEIGHTS_0", 4, weights);
  // The three-component form is tried only if the four-component one did not fit; both leave four
  // floats per vertex in colors.
  const bool has_colors = optional("COLOR_0", 4, colors) || ReadColor3(root, attributes, colors, n);

  // Vertices start from the Vertex3D defaults, which remain for attributes the primitive lacks.
  out->vertices.assign(static_cast<std::size_t>(n), vk3d::Vertex3D{});
  for (std::size_t i = 0; i < out->vertices.size(); ++i) {
    vk3d::Vertex3D& v = out->vertices[i];
    std::copy_n(positions.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, v.position);
    if (has_normals) std::copy_n(normals.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, v.normal);
    if (has_uvs) std::copy_n(uvs.begin() + static_cast<std::ptrdiff_t>(2 * i), 2, v.uv);
    if (has_tangents) std::copy_n(tangents.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, v.tangent);
    if (has_colors) {
      for (std::size_t k = 0; k < 4; ++k) v.color[k] = GltfColorByte(colors[4 * i + k]);
    }
    if (has_joints) {
      for (std::size_t k = 0; k < 4; ++k) {
        const float joint = joints[4 * i + k];
        // Converting a float outside the target's range is undefined in C++, so negative, NaN and
        // too large values become joint 0 first.
        v.joints[k] = joint >= 0.0f && joint < 65535.0f ? static_cast<std::uint16_t>(joint) : 0;
      }
    }
    if (has_weights) {
      const float* w = &weights[4 * i];
      const float sum = w[0] + w[1] + w[2] + w[3];
      // Scales the weights to a sum of 1: 0.5, 0.25, 0.25, 0.25 add up to 1.25 and become 0.4,
      // 0.2, 0.2, 0.2. A sum near zero gives four zeros instead of a division blow-up.
      for (std::size_t k = 0; k < 4; ++k) v.weights[k] = sum > 1e-6f ? w[k] * (1.0f / sum) : 0.0f;
    }
  }

  out->indices.clear();
  const std::int32_t index_accessor = primitive.Find("indices").AsInt(-1);
  // Without an index accessor the vertices are taken in order, so three vertices give 0, 1, 2.
  if (index_accessor < 0) {
    out->indices.resize(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out->indices.size(); ++i) out->indices[i] = static_cast<std::uint32_t>(i);
  } else {
    std::vector<float> values;
    std::int32_t index_components = 0;
    std::uint64_t count = 0;
    if (!ReadAccessor(root, index_accessor, values, index_components, count)) return false;
    if (index_components != 1) {
      error = "indices が SCALAR でない";
      return false;
    }
    out->indices.reserve(values.size());
    const auto vertex_count = static_cast<double>(n);
    for (const float value : values) {
      const double whole = std::trunc(static_cast<double>(value));
      // An index out of range becomes 0 instead of being dropped, which keeps the following
      // indices grouped in their triangles. With four vertices, 3 stays 3 and 4 becomes 0; NaN
      // fails the test as well.
      out->indices.push_back(whole >= 0.0 && whole < vertex_count ? static_cast<std::uint32_t>(whole) : 0u);
    }
  }
  // Cuts an incomplete last triangle: 8 indices become 6.
  out->indices.resize(out->indices.size() - out->indices.size() % 3);

  // Derived data comes after the indices are final, and normals come before tangents so that they
  // are in place by then. Tangents are made only when texture coordinates exist.
  if (!has_normals) out->ComputeNormals();
  if (!has_tangents && has_uvs) out->ComputeTangents();
  out->ComputeBounds();
  return true;
}

// Fills one GltfMaterial per list entry, in file order, so the material index of a primitive can
// be used directly. Texture indexes are stored as read, with -1 for none and no check against an
// upper bound.
bool GltfReader::ReadMaterials(const JsonValue& root, GltfDocument* doc) {
  const JsonValue& list = root.Find("materials");
  doc->materials.assign(list.Count(), GltfMaterial{});
  for (std::size_t i = 0; i < doc->materials.size(); ++i) {
    const JsonValue& m = list.At(i);
    GltfMaterial& out = doc->materials[i];
    out.name = m.Find("name").AsString();
    const JsonValue& pbr = m.Find("pbrMetallicRoughness");
    // A factor with fewer than four entries is ignored as a whole; in a long enough one, an entry
    // that is no number reads as 1.
    if (const JsonValue& factor = pbr.Find("baseColorFactor"); factor.Count() > 3) {
      for (std::size_t k = 0; k < 4; ++k) out.baseColor[k] = GltfFloatOf(factor.At(k), 1.0f);
    }
    // A metallic-roughness object without factors reads as 1 and 1, but a material with no such
    // object gets a non-metallic, fairly rough surface.
    if (pbr.IsObject()) {
      out.metallic = GltfFloatOf(pbr.Find("metallicFactor"), 1.0f);
      out.roughness = GltfFloatOf(pbr.Find("roughnessFactor"), 1.0f);
    } else {
      out.metallic = 0.0f;
      out.roughness = 0.8f;
    }
    if (const JsonValue& t = pbr.Find("baseColorTexture"); t.IsObject()) {
      out.baseColorTextureIndex = t.Find("index").AsInt(-1);
      out.baseColorTexCoord = t.Find("texCoord").AsInt(0);
    }
    if (const JsonValue& t = pbr.Find("metallicRoughnessTexture"); t.IsObject()) {
      out.occlusionRoughnessMetallicTextureIndex = t.Find("index").AsInt(-1);
    }
    if (const JsonValue& t = m.Find("normalTexture"); t.IsObject()) {
      out.normalTextureIndex = t.Find("index").AsInt(-1);
      out.normalScale = GltfFloatOf(t.Find("scale"), 1.0f);
    }
    if (const JsonValue& t = m.Find("occlusionTexture"); t.IsObject()) {
      const JsonValue& index = t.Find("index");
      // Occlusion shares its field with the metallic-roughness texture and is read later, so a
      // valid index here wins: 2 from above and 5 here leave 5. Without a valid index the 2 stays.
      if (index.IsNumber() && index.AsInt(-1) >= 0) out.occlusionRoughnessMetallicTextureIndex = index.AsInt(-1);
      out.occlusionStrength = GltfFloatOf(t.Find("strength"), 1.0f);
    }
    if (const JsonValue& t = m.Find("emissiveTexture"); t.IsObject()) {
      out.emissiveTextureIndex = t.Find("index").AsInt(-1);
    }
    if (const JsonValue& factor = m.Find("emissiveFactor"); factor.Count() > 2) {
      for (std::size_t k = 0; k < 3; ++k) out.emissive[k] = GltfFloatOf(factor.At(k), 0.0f);
    }
    const JsonValue& extensions = m.Find("extensions");
    const float strength =
        GltfFloatOf(extensions.Find("KHR_materials_emissive_strength").Find("emissiveStrength"), 1.0f);
    // Has to follow the emissiveFactor step, since it scales the result. A factor of 0.5 with
    // strength 4 gives 2, so users of emissive can meet values above 1.
    if (!(strength == 1.0f)) {
      for (float& e : out.emissive) e *= strength;
    }
    out.unlit = extensions.Find("KHR_materials_unlit").IsObject();
    const std::string& mode = m.Find("alphaMode").AsString();
    // An absent or unknown mode falls to 0, the opaque case.
    out.alphaMode = mode == "MASK" ? 1 : mode == "BLEND" ? 2 : 0;
    out.alphaCutoff = GltfFloatOf(m.Find("alphaCutoff"), 0.5f);
    out.doubleSided = m.Find("doubleSided").AsBool();
  }
  return true;
}

// One primitive that ReadPrimitive rejects fails the whole load, while skipped modes and empty
// primitives are left out. The position in mesh.primitives can therefore differ from the one in
// the file.
bool GltfReader::ReadMeshes(const JsonValue& root, GltfDocument* doc) {
  const JsonValue& list = root.Find("meshes");
  doc->meshes.assign(list.Count(), GltfMesh{});
  for (std::size_t i = 0; i < doc->meshes.size(); ++i) {
    const JsonValue& m = list.At(i);
    GltfMesh& mesh = doc->meshes[i];
    mesh.name = m.Find("name").AsString();
    const JsonValue& primitives = m.Find("primitives");
    for (std::size_t j = 0; j < primitives.Count(); ++j) {
      const JsonValue& p = primitives.At(j);
      // Lines and points are left out; a mode that is no number reads as triangles.
      if (const JsonValue& mode = p.Find("mode"); mode.IsNumber() && mode.AsInt(4) != 4) continue;
      GltfPrimitive primitive;
      primitive.material = p.Find("material").AsInt(-1);
      if (!ReadPrimitive(root, p, &primitive)) return false;
      if (!primitive.vertices.empty()) mesh.primitives.push_back(std::move(primitive));
    }
  }
  return true;
}

// Works in two passes over the nodes, then picks the scene roots. Mesh and skin indexes are stored
// unchecked, with -1 for none; child indexes are checked.
bool GltfReader::ReadNodes(const JsonValue& root, GltfDocument* doc) {
  const JsonValue& list = root.Find("nodes");
  const std::size_t count = list.Count();
  doc->nodes.assign(count, GltfNode{});
  for (std::size_t i = 0; i < count; ++i) {
    const JsonValue& n = list.At(i);
    GltfNode& node = doc->nodes[i];
    node.name = n.Find("name").AsString();
    node.mesh = n.Find("mesh").AsInt(-1);
    node.skin = n.Find("skin").AsInt(-1);
    // A full matrix takes precedence: it is split into translation, rotation and scale, and the
    // separate keys are then not read.
    if (const JsonValue& matrix = n.Find("matrix"); matrix.Count() == 16) {
      vk3d::Matrix4 m;
      for (std::size_t k = 0; k < 16; ++k) m.m[k] = GltfFloatOf(matrix.At(k), 0.0f);
      node.local = vk3d::Matrix4::DecomposeTrs(m);
    } else {
      if (const JsonValue& t = n.Find("translation"); t.Count() > 2) {
        for (std::size_t k = 0; k < 3; ++k) node.local.translation[k] = GltfFloatOf(t.At(k), 0.0f);
      }
      if (const JsonValue& r = n.Find("rotation"); r.Count() > 3) {
        // Order is x, y, z, w. The fallback of 1 for w makes a rotation with no usable numbers the
        // identity.
        node.local.rotation = {GltfFloatOf(r.At(0), 0.0f), GltfFloatOf(r.At(1), 0.0f), GltfFloatOf(r.At(2), 0.0f),
                               GltfFloatOf(r.At(3), 1.0f)};
      }
      if (const JsonValue& s = n.Find("scale"); s.Count() > 2) {
        for (std::size_t k = 0; k < 3; ++k) node.local.scale[k] = GltfFloatOf(s.At(k), 1.0f);
      }
    }
    const JsonValue& children = n.Find("children");
    for (std::size_t k = 0; k < children.Count(); ++k) {
      std::int32_t child = -1;
      if (GltfNodeIndexOf(children.At(k), count, &child)) node.children.push_back(child);
    }
  }
  // The first node in index order that lists a child is its parent.
  for (std::size_t j = 0; j < count; ++j) {
    // Needs a pass of its own, because a node may list children that come later in the array. A
    // node listing itself does not become its own parent.
    for (const std::int32_t c : doc->nodes[j].children) {
      GltfNode& child = doc->nodes[static_cast<std::size_t>(c)];
      if (static_cast<std::size_t>(c) != j && child.parent == -1) child.parent = static_cast<std::int32_t>(j);
    }
  }
  doc->sceneRoots.clear();
  // A negative scene number counts as scene 0.
  const std::int32_t scene = std::max(root.Find("scene").AsInt(0), 0);
  if (const JsonValue& scenes = root.Find("scenes"); scenes.IsArray() && scenes.Count() > static_cast<std::size_t>(scene)) {
    const JsonValue& nodes = scenes.At(static_cast<std::size_t>(scene)).Find("nodes");
    for (std::size_t k = 0; k < nodes.Count(); ++k) {
      std::int32_t node = -1;
      if (GltfNodeIndexOf(nodes.At(k), count, &node)) doc->sceneRoots.push_back(node);
    }
  }
  // Without a usable scene, the parentless nodes become roots. Nodes 0 and 1 that list each other
  // both have a parent, so neither is picked.
  if (doc->sceneRoots.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (doc->nodes[i].parent == -1) doc->sceneRoots.push_back(static_cast<std::int32_t>(i));
    }
  }
  return true;
}

// Reads joints and their inverse-bind matrices. It depends on doc->nodes being filled: with no
// nodes, no joint index would be accepted.
bool GltfReader::ReadSkins(const JsonValue& root, GltfDocument* doc) {
  const JsonValue& list = root.Find("skins");
  doc->skins.assign(list.Count(), GltfSkin{});
  for (std::size_t i = 0; i < doc->skins.size(); ++i) {
    const JsonValue& s = list.At(i);
    GltfSkin& skin = doc->skins[i];
    skin.name = s.Find("name").AsString();
    skin.skeleton = s.Find("skeleton").AsInt(-1);
    const JsonValue& joints = s.Find("joints");
    for (std::size_t k = 0; k < joints.Count(); ++k) {
      std::int32_t joint = -1;
      if (GltfNodeIndexOf(joints.At(k), doc->nodes.size(), &joint)) skin.joints.push_back(joint);
    }
    if (const std::int32_t accessor = s.Find("inverseBindMatrices").AsInt(-1); accessor >= 0) {
      std::vector<float> values;
      std::int32_t components = 0;
      std::uint64_t count = 0;
      if (!ReadAccessor(root, accessor, values, components, count)) return false;
      if (components != 16) {
        error = "inverseBindMatrices が MAT4 でない";
        return false;
      }
      skin.inverseBindMatrices.resize(static_cast<std::size_t>(count));
      for (std::size_t m = 0; m < skin.inverseBindMatrices.size(); ++m) {
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(16 * m), 16, skin.inverseBindMatrices[m].m.begin());
      }
    }
    // Pads with default matrices so that there is one for each joint, also when the skin names no
    // accessor. Surplus matrices stay.
    if (skin.inverseBindMatrices.size() < skin.joints.size()) skin.inverseBindMatrices.resize(skin.joints.size());
  }
  return true;
}

// Walks the tree depth first from the scene roots and writes parent matrix times own matrix for
// each node reached. Nodes the walk does not reach keep the identity.
void GltfDocument::ComputeGlobalMatrices(const std::vector<vk3d::NodeTransform>* local,
                                         std::vector<vk3d::Matrix4>* out) const {
  const std::size_t count = nodes.size();
  out->assign(count, vk3d::Matrix4::Identity());
  // A pose is used only if it has exactly one transform per node; otherwise the stored rest
  // transforms apply to the whole tree.
  const bool given = local != nullptr && local->size() == count;
  std::vector<char> visited(count, 0);
  // Pushed in reverse, so the first root is popped first.
  std::vector<std::int32_t> stack(sceneRoots.rbegin(), sceneRoots.rend());
  while (!stack.empty()) {
    const std::int32_t n = stack.back();
    stack.pop_back();
    // The visited mark ends cycles and skips nodes listed twice, so the walk finishes on a
    // malformed tree too.
    if (n < 0 || static_cast<std::size_t>(n) >= count || visited[static_cast<std::size_t>(n)]) continue;
    visited[static_cast<std::size_t>(n)] = 1;
    const GltfNode& node = nodes[static_cast<std::size_t>(n)];
    const vk3d::NodeTransform& t = given ? (*local)[static_cast<std::size_t>(n)] : node.local;
    const vk3d::Matrix4 own = vk3d::ComposeTrs(t.translation, t.rotation, t.scale);
    // A parent counts only once its matrix has been computed. A scene root with a parent outside
    // the walk is therefore placed by its own transform alone.
    const bool has_parent =
        node.parent >= 0 && static_cast<std::size_t>(node.parent) < count && visited[static_cast<std::size_t>(node.parent)];
    if (has_parent) {
      (*out)[static_cast<std::size_t>(node.parent)].Multiply(&(*out)[static_cast<std::size_t>(n)], own);
    } else {
      (*out)[static_cast<std::size_t>(n)] = own;
    }
    // Children go on the stack after this node's matrix is written, so it is ready when they are
    // popped.
    stack.insert(stack.end(), node.children.begin(), node.children.end());
  }
}

// Joins the rest-pose boxes of the primitives under each node that names an existing mesh. Nodes
// outside the scene count too, placed at the identity. With no primitives at all, both bounds stay
// at zero.
void GltfDocument::ComputeBounds() {
  std::vector<vk3d::Matrix4> global;
  ComputeGlobalMatrices(nullptr, &global);
  bool any = false;
  for (int k = 0; k < 3; ++k) boundsMin[k] = boundsMax[k] = 0.0f;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const GltfNode& node = nodes[i];
    if (node.mesh < 0 || static_cast<std::size_t>(node.mesh) >= meshes.size()) continue;
    // Skinned vertices are stored in model space already.
    const vk3d::Matrix4 matrix = node.skin < 0 ? global[i] : vk3d::Matrix4::Identity();
    for (const GltfPrimitive& p : meshes[static_cast<std::size_t>(node.mesh)].primitives) {
      // Each bit picks min or max on one axis: corner 5 is max x, min y, max z. All eight are
      // moved because a rotation can make any corner the extreme one.
      for (int corner = 0; corner < 8; ++corner) {
        const float point[3] = {(corner & 1) ? p.boundsMax[0] : p.boundsMin[0],
                                (corner & 2) ? p.boundsMax[1] : p.boundsMin[1],
                                (corner & 4) ? p.boundsMax[2] : p.boundsMin[2]};
        float moved[3];
        GltfMoveCorner(matrix, point, moved);
        for (int k = 0; k < 3; ++k) {
          // The first corner replaces the zeros, which would otherwise pull the origin into the
          // box of a model far from it.
          boundsMin[k] = any ? std::min(boundsMin[k], moved[k]) : moved[k];
          boundsMax[k] = any ? std::max(boundsMax[k], moved[k]) : moved[k];
        }
        any = true;
      }
    }
  }
}

}  // namespace torvex
