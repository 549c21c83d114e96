// How a ragdoll is laid out from a model's skeleton, before any body is
// made: which joints become capsule bones and where each bone runs, and the
// body description of one bone. Pure functions, no scene or world.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/scene3d/gltf_reader.h"
#include "runtime/scene3d/math3d.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace torvex {

/// One bone to be: the joint node it drives, the node of its nearest joint
/// ancestor (-1 none), and its start (the node) and end in world space.
struct RagdollBoneSpan {
  std::int32_t node = -1;
  std::int32_t parent = -1;
  vk3d::Vec3 start;
  vk3d::Vec3 end;
};

/// The bones of the document's first skin in skeleton order, from the
/// world position of every node (`positions`, one per node). A joint's bone
/// points along the mean direction of its child joints as far as the
/// farthest one (at that child when they nearly cancel out); a joint
/// without children long enough continues its parent's direction for 0.6
/// of the distance to it. Bones shorter than `min_bone_length` are left
/// out. Empty without a skin.
std::vector<RagdollBoneSpan> PlanRagdollBones(const GltfDocument& document, const std::vector<vk3d::Vec3>& positions,
                                              float min_bone_length);

/// The turn that takes +Y onto the unit direction `dir`.
vk3d::Quaternion RagdollBoneOrientation(const vk3d::Vec3& dir);

/// The capsule of one bone: centred between its ends, along the bone,
/// radius max(0.03, factor x length) (a factor not above 0: 0.22), caps
/// included in its height, of `mass` kg.
vk3d::BodyDesc3D RagdollBoneBody(const RagdollBoneSpan& bone, float mass, float radius_factor);

}  // namespace torvex
