// Ragdolls: a placed, skinned model turned into capsule bodies joined by
// ball joints, the model posed from those bodies every action frame, and
// the static colliders of an instanced item's copies.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/diag_log.h"
#include "runtime/scene3d/action/ragdoll_bones.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/collision/collision_shapes.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {

using vk3d::Vec3;

namespace {

constexpr float kRagdollDefaultMass = 60;
constexpr float kRagdollDefaultCone = 50;
constexpr float kRagdollDefaultRadiusFactor = 0.22f;

// The nearest ancestor of `node` that is a joint (joint_of >= 0), or -1.
// The walk ends after as many steps as there are nodes, so a broken parent
// chain cannot loop.
std::int32_t RagdollJointAncestor(const GltfDocument& document, const std::vector<std::int32_t>& joint_of,
                                  std::int32_t node) {
  // Nodes that are not joints are stepped over, so two joints with plain nodes between them still
  // count as parent and child. joint_of needs an entry for each node of the document, since the
  // range check here guards both arrays.
  const auto count = static_cast<std::int32_t>(document.nodes.size());
  std::int32_t at = document.nodes[static_cast<std::size_t>(node)].parent;
  for (std::int32_t steps = 0; at >= 0 && at < count && steps < count; ++steps) {
    if (joint_of[static_cast<std::size_t>(at)] >= 0) return at;
    at = document.nodes[static_cast<std::size_t>(at)].parent;
  }
  return -1;
}

// A point moved by the inverse of a body's placement (scale 1).
Vec3 RagdollPointInBody(const vk3d::Matrix4& inverse, const Vec3& point) {
  const float p[3] = {point.x, point.y, point.z};
  float out[3];
  vk3d::TransformPointProjective(inverse, p, out);
  return Vec3{out[0], out[1], out[2]};
}

vk3d::Matrix4 RagdollBodyMatrix(const Vec3& position, const vk3d::Quaternion& orientation) {
  const float p[3] = {position.x, position.y, position.z};
  const float one[3] = {1, 1, 1};
  return vk3d::ComposeTrs(p, orientation, one);
}

vk3d::Matrix4 RagdollPlacementMatrix(const Scene3DModel& model) {
  return vk3d::ComposeTrs(model.placement.translation, model.placement.rotation, model.placement.scale);
}

}  // namespace

// Gives each joint of the first skin at most one bone, aimed at its child joints or, failing that,
// away from its parent. The positions are world positions indexed by node, and the node and parent
// of a span are node indices too, not places in the skin's list.
std::vector<RagdollBoneSpan> PlanRagdollBones(const GltfDocument& document, const std::vector<Vec3>& positions,
                                              float min_bone_length) {
  std::vector<RagdollBoneSpan> bones;
  if (document.skins.empty()) return bones;
  const std::vector<std::int32_t>& skeleton = document.skins[0].joints;
  // The two arrays may differ in length; a joint beyond the shorter one is left out everywhere
  // below.
  const std::size_t node_count = std::min(document.nodes.size(), positions.size());
  std::vector<std::int32_t> joint_of(document.nodes.size(), -1);
  for (std::size_t j = 0; j < skeleton.size(); ++j) {
    const std::int32_t n = skeleton[j];
    if (n >= 0 && static_cast<std::size_t>(n) < node_count) joint_of[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(j);
  }
  // Ancestors are looked up only once joint_of is complete, because a skin may list a child before
  // its parent.
  std::vector<std::int32_t> ancestor(document.nodes.size(), -1);
  for (std::int32_t n : skeleton) {
    if (n >= 0 && static_cast<std::size_t>(n) < node_count) {
      ancestor[static_cast<std::size_t>(n)] = RagdollJointAncestor(document, joint_of, n);
    }
  }
  for (std::int32_t m : skeleton) {
    if (m < 0 || static_cast<std::size_t>(m) >= node_count) continue;
    const Vec3 p = positions[static_cast<std::size_t>(m)];
    Vec3 sum;
    float farthest = 0;
    Vec3 farthest_at = p;
    for (std::int32_t c : skeleton) {
      if (c == m || c < 0 || static_cast<std::size_t>(c) >= node_count || ancestor[static_cast<std::size_t>(c)] != m) {
        continue;
      }
      const Vec3 offset = positions[static_cast<std::size_t>(c)] - p;
      sum += offset;
      const float distance = vk3d::Length(offset);
      if (distance > farthest) {
        farthest = distance;
        farthest_at = positions[static_cast<std::size_t>(c)];
      }
    }
    Vec3 end = p;
    // The bone points along the sum of the child offsets and is as long as the farthest child is
    // away. Children at (1,0,0) and (0,1,0) give an end 1 away on the diagonal. Children at
    // (1,0,0) and (-1,0,0) cancel out, the sum fails the 0.2 test, and the bone goes straight to
    // the first of the farthest ones.
    if (farthest > 0) {
      const float f = vk3d::Length(sum);
      end = f > 0.2f * farthest ? p + (sum / f) * farthest : farthest_at;
    }
    const std::int32_t parent = ancestor[static_cast<std::size_t>(m)];
    if (farthest >= min_bone_length) {
      bones.push_back(RagdollBoneSpan{m, parent, p, end});
      continue;
    }
    // A root has no parent direction to continue, so without a child far enough away it gets no
    // bone.
    if (parent < 0) continue;
    // A bone without children long enough continues its parent's direction.
    const Vec3 from_parent = p - positions[static_cast<std::size_t>(parent)];
    const float l = vk3d::Length(from_parent);
    // The continued bone is shorter than the one before it: with the parent 0.5 away it is 0.3
    // long, which passes a minimum of 0.2 and is dropped at 0.4.
    const float y = 0.6f * l;
    if (y < min_bone_length) continue;
    bones.push_back(RagdollBoneSpan{m, parent, p, l > 1e-6f ? p + (from_parent / l) * y : p});
  }
  return bones;
}

// The rotation that takes +Y, the long axis of the capsule, onto dir. dir must have unit length,
// because its y is read as the cosine of the angle. For (1,0,0) the axis is (0,0,-1) and the angle
// 90 degrees, giving about (0, 0, -0.707, 0.707).
vk3d::Quaternion RagdollBoneOrientation(const Vec3& dir) {
  const Vec3 axis{dir.z, 0, -dir.x};  // +Y x dir
  if (vk3d::LengthSquared(axis) < 1e-8f) {
    // Straight up turns nothing; straight down is a half turn about +X.
    return dir.y > 0 ? vk3d::Quaternion{} : vk3d::Quaternion{1, 0, 0, 0};
  }
  // Rounding can push y slightly past 1, where acos would return NaN and spoil the whole
  // orientation.
  const float angle = std::acos(std::clamp(dir.y, -1.0f, 1.0f));
  const Vec3 unit = vk3d::Normalized(axis);
  const float s = std::sin(angle / 2);
  return vk3d::Quaternion{unit.x * s, unit.y * s, unit.z * s, std::cos(angle / 2)};
}

// The body sits at the middle of the span, and its height adds one radius at either end. A bone
// 0.5 long at the default factor has radius 0.11 and height 0.72; one 0.1 long is raised to the
// least radius, 0.03, and has height 0.16.
vk3d::BodyDesc3D RagdollBoneBody(const RagdollBoneSpan& bone, float mass, float radius_factor) {
  const Vec3 span = bone.end - bone.start;
  const float length = vk3d::Length(span);
  const float factor = radius_factor > 0 ? radius_factor : kRagdollDefaultRadiusFactor;
  vk3d::BodyDesc3D desc;
  desc.kind = vk3d::BodyShape3D::Capsule;
  desc.position = (bone.start + bone.end) * 0.5f;
  // A span of almost no length has no direction to divide out, so it stands upright.
  desc.orientation = RagdollBoneOrientation(length > 1e-5f ? span / length : Vec3{0, 1, 0});
  desc.halfExtents = Vec3{0.5f, 0.5f, 0.5f};
  desc.radius = std::max(0.03f, factor * length);
  desc.height = length + 2 * desc.radius;
  desc.mass = mass;
  desc.restitution = 0.05f;
  desc.friction = 0.8f;
  desc.linearDamping = 0.1f;
  desc.angularDamping = 0.5f;
  desc.canSleep = true;
  desc.layerBits = vk3d::kLayerProp;
  return desc;
}

// Works in passes: node matrices in the world, bone spans, one body per span, then the joints.
// Returns the number of bones, or 0 with the physics world untouched when the model is not found,
// has no skin or yields no spans, or when there is no room.
int Scene3DActionHost::AddRagdoll(int model_id, float mass, float min_bone_length, float cone_degrees,
                                  float radius_factor) {
  Scene3DModel* model = GetScene3DView().FindModel(model_id);
  if (model == nullptr || model->document.skins.empty() || model->document.skins[0].joints.empty()) return 0;
  const std::size_t node_count = std::min(model->document.nodes.size(), model->globalMatrices.size());
  const vk3d::Matrix4 placed = RagdollPlacementMatrix(*model);
  std::vector<vk3d::Matrix4> node_world(node_count);
  std::vector<Vec3> positions(node_count);
  for (std::size_t n = 0; n < node_count; ++n) {
    placed.Multiply(&node_world[n], model->globalMatrices[n]);
    // Despite its name the helper applies whatever matrix it is given; the origin sent through a
    // node's world matrix comes out as the node's position.
    positions[n] = RagdollPointInBody(node_world[n], Vec3{});
  }
  const std::vector<RagdollBoneSpan> spans = PlanRagdollBones(model->document, positions, min_bone_length);
  if (spans.empty()) return 0;

  vk3d::PhysicsWorld3D& physics = world.physics;
  // A ragdoll is made whole or not at all: a bone body each, fewer joints.
  if (!physics.HasRoom(spans.size(), spans.size())) return 0;
  // Each bone gets an equal share whatever its length: 60 over 15 bones is 4 each.
  const float bone_mass = (mass > 0 ? mass : kRagdollDefaultMass) / static_cast<float>(spans.size());
  Ragdoll ragdoll;
  ragdoll.model = model_id;
  // Indexed by node, so that a span's parent can be turned into a body; 0 marks a node without
  // one.
  std::vector<std::int32_t> body_of(node_count, 0);
  for (const RagdollBoneSpan& span : spans) {
    const vk3d::BodyDesc3D desc = RagdollBoneBody(span, bone_mass, radius_factor);
    const int body = physics.AddBody(desc);
    body_of[static_cast<std::size_t>(span.node)] = body;
    RagdollBone bone;
    bone.body = body;
    bone.node = span.node;
    bone.length = vk3d::Length(span.end - span.start);
    vk3d::Matrix4 inverse;
    vk3d::Matrix4::Inverse(RagdollBodyMatrix(desc.position, desc.orientation), &inverse);
    // The node's placement as seen from its body. SyncRagdollPoses multiplies the body's matrix by
    // it, so a body that has not moved gives back exactly the node matrix it started from, scale
    // included.
    inverse.Multiply(&bone.offset, node_world[static_cast<std::size_t>(span.node)]);
    ragdoll.bones.push_back(bone);
  }
  // Joints wait for a second pass because the parent's body may be made after the child's. A
  // parent can also be a joint that was given no bone; its entry in body_of is still 0, and a
  // joint is made only when both lookups find a body.
  for (const RagdollBoneSpan& span : spans) {
    if (span.parent < 0) continue;
    const int body_a = body_of[static_cast<std::size_t>(span.parent)];
    const int body_b = body_of[static_cast<std::size_t>(span.node)];
    const vk3d::RigidBody3D* a = physics.FindBody(body_a);
    const vk3d::RigidBody3D* b = physics.FindBody(body_b);
    if (a == nullptr || b == nullptr) continue;
    vk3d::Matrix4 inverse_a, inverse_b;
    vk3d::Matrix4::Inverse(RagdollBodyMatrix(a->position, a->orientation), &inverse_a);
    vk3d::Matrix4::Inverse(RagdollBodyMatrix(b->position, b->orientation), &inverse_b);
    const Vec3 dir = vk3d::Normalized(span.end - span.start);
    Vec3 axis_in_a;
    // Only the rotation part of the inverse is applied: a direction must not pick up the parent's
    // translation. The result is the child bone's starting direction in the parent body's space.
    for (int r = 0; r < 3; ++r) {
      axis_in_a[r] = inverse_a.At(r, 0) * dir.x + inverse_a.At(r, 1) * dir.y + inverse_a.At(r, 2) * dir.z;
    }
    vk3d::JointDesc3D joint;
    joint.type = vk3d::JointType3D::Ball;
    joint.bodyA = body_a;
    joint.bodyB = body_b;
    // Both anchors are the same world point, the start of the child's bone, so the joint begins
    // without any pull.
    joint.anchorA = RagdollPointInBody(inverse_a, span.start);
    joint.anchorB = RagdollPointInBody(inverse_b, span.start);
    joint.axis = vk3d::Normalized(axis_in_a);
    // A ball joint holds its anchors together; the distance limits of a
    // rope (at most 1, at least 0) do not apply to it, and the joint
    // record has no lower limit to set.
    joint.maxDistance = 1;
    joint.coneDegrees = cone_degrees > 0 ? cone_degrees : kRagdollDefaultCone;
    ragdoll.joints.push_back(physics.AddJoint(joint));
  }
  // Counted before the move, after which the local ragdoll's bone list can no longer be relied on.
  const int made = static_cast<int>(ragdoll.bones.size());
  ragdolls.push_back(std::move(ragdoll));
  SyncBodyVisuals();
  return made;
}

// Takes apart each ragdoll made for the model, so repeated AddRagdoll calls are undone together.
// The result counts the bones recorded, including those whose bodies the script had already
// removed.
int Scene3DActionHost::RemoveRagdoll(int model_id) {
  int removed = 0;
  for (auto it = ragdolls.begin(); it != ragdolls.end();) {
    if (it->model != model_id) {
      ++it;
      continue;
    }
    // How high the ragdoll still stood when taken apart: its highest bone
    // over the ground below it (bodies removed by the script aside).
    bool any = false;
    // The first body found sets the value outright, since a ragdoll that lies wholly below the
    // ground has only negative heights and a start of 0 would hide them. Without a terrain the
    // ground counts as 0.
    float highest = 0;
    for (const RagdollBone& bone : it->bones) {
      const vk3d::RigidBody3D* body = world.physics.FindBody(bone.body);
      if (body == nullptr) continue;
      const float over = body->position.y - TerrainHeightAt(body->position.x, body->position.z);
      highest = any ? std::max(highest, over) : over;
      any = true;
    }
    if (any) {
      DiagLog::Writef("[3D action] ラグドール（モデル %d）を外した: 骨 %zu 本、地面から最も高い骨 %.2f m\n", model_id,
                      it->bones.size(), static_cast<double>(highest));
    }
    // Joints are switched off before their bodies go, so no active joint is left naming a removed
    // body.
    for (const std::int32_t joint : it->joints) world.physics.DisableJoint(joint);
    for (const RagdollBone& bone : it->bones) world.physics.RemoveBody(bone.body);
    removed += static_cast<int>(it->bones.size());
    it = ragdolls.erase(it);
  }
  if (removed > 0) {
    // With its bodies gone nothing drives the skeleton any more, so the model returns to its rest
    // pose. The model itself may have been removed earlier, and the physics side is cleared all
    // the same.
    if (Scene3DModel* model = GetScene3DView().FindModel(model_id)) {
      model->pose = model->restPose;
      model->ApplyPose();
    }
  }
  return removed;
}

// Each bone receives the full impulse, not a share of it: an impulse of 2 on 15 bones adds up to
// 30 for the whole ragdoll.
void Scene3DActionHost::ImpulseRagdoll(int model_id, const Vec3& impulse) {
  for (const Ragdoll& ragdoll : ragdolls) {
    if (ragdoll.model != model_id) continue;
    for (const RagdollBone& bone : ragdoll.bones) world.physics.ApplyImpulse(bone.body, impulse);
  }
}

// Runs after the bodies have moved and hands each model its node matrices in a single call. A
// ragdoll whose model is not found is skipped but kept, and a bone whose body is gone is left out
// of the list.
void Scene3DActionHost::SyncRagdollPoses() {
  Scene3DView& view = GetScene3DView();
  std::vector<Scene3DModel::NodeWorld> nodes;
  for (const Ragdoll& ragdoll : ragdolls) {
    Scene3DModel* model = view.FindModel(ragdoll.model);
    if (model == nullptr) continue;
    nodes.clear();
    for (const RagdollBone& bone : ragdoll.bones) {
      const vk3d::RigidBody3D* body = world.physics.FindBody(bone.body);
      if (body == nullptr) continue;
      Scene3DModel::NodeWorld entry;
      entry.node = bone.node;
      RagdollBodyMatrix(body->position, body->orientation).Multiply(&entry.world, bone.offset);
      nodes.push_back(entry);
    }
    model->SetNodeWorldMatrices(nodes);
  }
}

// Gives each copy of the item one static collider and returns how many were accepted. The ids are
// not kept here; the tag, such as instance7 for item 7, is what marks them.
int Scene3DActionHost::AddInstanceColliders(int item, int kind, float a, float b) {
  Scene3DView& view = GetScene3DView();
  const auto list = view.instances.find(item);
  const Scene3DItem* drawn = view.FindItem(item);
  if (list == view.instances.end() || drawn == nullptr) return 0;
  const vk3d::MeshData3D* mesh = view.FindMeshData(drawn->mesh);
  int made = 0;
  for (const vk3d::Matrix4& matrix : list->second) {
    // The length of the matrix's first column stands for the scale of the whole copy, so the
    // capsule sizes fit copies scaled evenly. A column of (0,0,2) gives 2, and the default capsule
    // becomes 0.6 in radius and 4 in height.
    const float scale = std::sqrt(matrix.At(0, 0) * matrix.At(0, 0) + matrix.At(1, 0) * matrix.At(1, 0) +
                                  matrix.At(2, 0) * matrix.At(2, 0));
    vk3d::ColliderDesc3D desc;
    desc.layer = vk3d::kLayerStatic;
    desc.tag = "instance" + std::to_string(item);
    // A box needs the mesh's bounds, so kind 1 without mesh data falls through to the capsule like
    // the other kinds.
    if (kind == 1 && mesh != nullptr) {
      vk3d::Aabb3 local;
      for (int k = 0; k < 3; ++k) {
        local.min[k] = mesh->boundsMin[k];
        local.max[k] = mesh->boundsMax[k];
      }
      // The box stays aligned to the world axes and grows to enclose a turned copy: a unit cube
      // turned 45 degrees about Y gets half extents of about 0.707 in x and z.
      const vk3d::Aabb3 moved = vk3d::TransformAabb(local, matrix);
      if (!moved.IsValid()) continue;
      desc.kind = vk3d::ColliderKind::Box;
      for (int k = 0; k < 3; ++k) {
        desc.position[k] = (moved.min[k] + moved.max[k]) / 2;
        desc.halfExtents[k] = (moved.max[k] - moved.min[k]) / 2;
      }
    } else {
      desc.kind = vk3d::ColliderKind::Capsule;
      // The capsule takes the copy's translation and scale but not its rotation, so it stays
      // upright on a tilted copy.
      desc.position = Vec3{matrix.At(0, 3), matrix.At(1, 3), matrix.At(2, 3)};
      desc.radius = (a > 0 ? a : 0.3f) * scale;
      desc.height = (b > 0 ? b : 2.0f) * scale;
    }
    if (world.colliders.AddShape(desc) > 0) ++made;
  }
  return made;
}

}  // namespace torvex
