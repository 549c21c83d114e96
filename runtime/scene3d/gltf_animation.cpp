// Animation clips of a glTF model: their samplers and channels as read from
// the file, and the sampling of a clip at one time into node transforms
// (step, linear with rotations along the shorter arc, cubic spline).
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/scene3d/gltf_reader.h"

namespace torvex {
namespace {

// Reads animation clips from glTF JSON and evaluates them into node transforms. ReadAnimations
// stores each clip's samplers (key times and values) and the channels that tie a sampler to a node
// property. It checks channels against doc->nodes, so the nodes have to be read first. Sample then
// finds the two keys around a time for each channel, interpolates and overwrites that property in
// the caller's pose.
std::int32_t GltfChannelPathOf(const std::string& path) {
  if (path == "translation") return GltfAnimationChannel::kTranslation;
  if (path == "rotation") return GltfAnimationChannel::kRotation;
  if (path == "scale") return GltfAnimationChannel::kScale;
  if (path == "weights") return GltfAnimationChannel::kWeights;
  return -1;
}

}  // namespace

bool GltfReader::ReadAnimations(const JsonValue& root, GltfDocument* doc) {
  const JsonValue& list = root.Find("animations");
  doc->animations.assign(list.Count(), GltfAnimation{});
  for (std::size_t i = 0; i < doc->animations.size(); ++i) {
    const JsonValue& a = list.At(i);
    GltfAnimation& clip = doc->animations[i];
    clip.name = a.Find("name").AsString();
    if (clip.name.empty()) clip.name = "anim" + std::to_string(i);
    const JsonValue& samplers = a.Find("samplers");
    clip.samplers.assign(samplers.Count(), GltfAnimationSampler{});
    for (std::size_t j = 0; j < clip.samplers.size(); ++j) {
      const JsonValue& s = samplers.At(j);
      GltfAnimationSampler& sampler = clip.samplers[j];
      std::int32_t components = 0;
      std::uint64_t count = 0;
      // An unreadable sampler keeps its slot, empty, because channels refer to samplers by index.
      // Sample skips it later and the load goes on.
      if (!ReadAccessor(root, s.Find("input").AsInt(-1), sampler.times, components, count)) {
        sampler.times.clear();
        continue;
      }
      if (!ReadAccessor(root, s.Find("output").AsInt(-1), sampler.values, components, count)) {
        sampler.values.clear();
        continue;
      }
      sampler.components = components;
      const std::string& interpolation = s.Find("interpolation").AsString();
      sampler.interpolation = interpolation == "STEP"          ? GltfAnimationSampler::kStep
                              : interpolation == "CUBICSPLINE" ? GltfAnimationSampler::kCubicSpline
                                                               : GltfAnimationSampler::kLinear;
      // The clip lasts as long as its latest sampler: last keys at 1.5 and 2.0 give 2.0. This
      // relies on times being in ascending order.
      if (!sampler.times.empty() && sampler.times.back() > clip.duration) clip.duration = sampler.times.back();
    }
    const JsonValue& channels = a.Find("channels");
    for (std::size_t j = 0; j < channels.Count(); ++j) {
      const JsonValue& c = channels.At(j);
      GltfAnimationChannel channel;
      channel.sampler = c.Find("sampler").AsInt(-1);
      channel.node = c.Find("target").Find("node").AsInt(-1);
      channel.path = GltfChannelPathOf(c.Find("target").Find("path").AsString());
      // Channels with an unknown path or an index out of range are dropped, so the stored ones
      // point at existing samplers and nodes.
      if (channel.path < 0 || channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= clip.samplers.size() ||
          channel.node < 0 || static_cast<std::size_t>(channel.node) >= doc->nodes.size()) {
        continue;
      }
      clip.channels.push_back(channel);
    }
  }
  return true;
}

void GltfAnimation::Sample(float time, bool loop, std::vector<vk3d::NodeTransform>& pose) const {
  // Looping wraps in both directions: with duration 2, time 2.5 becomes 0.5 and -0.5 becomes 1.5.
  // Without looping the time stops at the last key.
  if (duration > 0) time = loop ? time - std::floor(time / duration) * duration : std::min(time, duration);
  time = std::max(time, 0.0f);
  for (const GltfAnimationChannel& channel : channels) {
    // Properties without a usable channel are left as they are, so the caller fills the pose, for
    // instance with the rest pose, beforehand.
    if (channel.node < 0 || static_cast<std::size_t>(channel.node) >= pose.size() || channel.sampler < 0 ||
        static_cast<std::size_t>(channel.sampler) >= samplers.size()) {
      continue;
    }
    const GltfAnimationSampler& s = samplers[static_cast<std::size_t>(channel.sampler)];
    const std::size_t n = s.times.size();
    if (n == 0 || s.components < 1) continue;
    const auto c = static_cast<std::size_t>(s.components);
    const bool cubic = s.interpolation == GltfAnimationSampler::kCubicSpline;
    const std::size_t groups = cubic ? 3 : 1;
    // Dividing avoids an overflowing product. Two cubic VEC3 keys need 18 floats, and 18 / 3 / 3 =
    // 2 passes; an empty value list fails here.
    if (s.values.size() / groups / c < n) continue;

    const std::vector<float>& t = s.times;
    std::size_t hi = 0;
    if (time <= t[0]) {
      hi = 0;
    } else if (time >= t[n - 1]) {
      hi = n - 1;
    } else {
      std::size_t lo = 0;
      hi = n - 1;
      // Keeps t[lo] <= time < t[hi]. For keys 0, 1, 2, 3 and time 1.5, lo moves to 1, then hi to
      // 2, which ends the search.
      while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (time >= t[mid]) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
    }
    // Before the first key both indexes are 0 and u is 0; past the last key u becomes 1, so the
    // end keys hold.
    const std::size_t k = hi > 0 ? hi - 1 : 0;
    const float length = t[hi] - t[k];
    // Keys at nearly the same time would divide by almost zero, so u stays 0.
    const float u = length > 1e-8f ? std::clamp((time - t[k]) / length, 0.0f, 1.0f) : 0.0f;

    // A cubic key stores in-tangent, value and out-tangent in that order, so the value of key 1
    // with four components starts at 3 x 4 + 4 = 16.
    const auto value = [&](std::size_t key, std::size_t i) { return s.values[(cubic ? 3 * key * c + c : key * c) + i]; };
    float out[4] = {0, 0, 0, 0};
    // Limits the loop to the size of out; weights samplers can have other component counts.
    const std::size_t used = std::min<std::size_t>(c, 4);
    for (std::size_t i = 0; i < used; ++i) {
      if (s.interpolation == GltfAnimationSampler::kStep) {
        out[i] = value(time >= t[hi] ? hi : k, i);
      } else if (cubic) {
        const float in_tangent = s.values[3 * hi * c + i];
        const float out_tangent = s.values[3 * k * c + 2 * c + i];
        const float u2 = u * u, u3 = u2 * u;
        // Hermite blend; tangents are per second, hence the factor length. At u = 0.5 the four
        // weights are 0.5, 0.125, 0.5 and -0.125.
        out[i] = (2 * u3 - 3 * u2 + 1) * value(k, i) + (u3 - 2 * u2 + u) * length * out_tangent +
                 (-2 * u3 + 3 * u2) * value(hi, i) + (u3 - u2) * length * in_tangent;
      } else {
        out[i] = value(k, i) + (value(hi, i) - value(k, i)) * u;
      }
    }

    vk3d::NodeTransform& node = pose[static_cast<std::size_t>(channel.node)];
    switch (channel.path) {
      case GltfAnimationChannel::kTranslation:
        if (c >= 3) std::copy_n(out, 3, node.translation);
        break;
      case GltfAnimationChannel::kScale:
        if (c >= 3) std::copy_n(out, 3, node.scale);
        break;
      case GltfAnimationChannel::kRotation:
        if (c < 4) break;
        // Linear rotations ignore out, since blending components would not turn at an even rate.
        if (s.interpolation == GltfAnimationSampler::kLinear) {
          const vk3d::Quaternion from{value(k, 0), value(k, 1), value(k, 2), value(k, 3)};
          const vk3d::Quaternion to{value(hi, 0), value(hi, 1), value(hi, 2), value(hi, 3)};
          node.rotation = vk3d::Quaternion::Slerp(from, to, u);
        } else {
          // Cubic blending does not preserve unit length, so the result is normalized before use
          // as a rotation.
          node.rotation = vk3d::Quaternion::Normalize({out[0], out[1], out[2], out[3]});
        }
        break;
      default: break;
    }
  }
}

}  // namespace torvex
