/*
 * Turns animation channels into node matrices, working in double and narrowing to float only when
 * a matrix is written. decomposeTransform splits a matrix into a NodePose, applyAnimation
 * overwrites parts of such poses with values from sampleChannel, and worldTransforms composes the
 * poses again and chains them through the parents. applyAnimation changes only the parts a channel
 * names, so poses must hold their starting values beforehand. No state is kept between calls.
 */
#include "gpb/animation_pose.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace gpb {

namespace {

using Quat = std::array<double, 4>;

Quat normalized(const Quat& q) {
    double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The negated test also catches NaN. A zero, infinite or NaN length gives the identity
    // rotation, so callers need no check of their own.
    if (!(n > 0.0) || !std::isfinite(n)) return {0.0, 0.0, 0.0, 1.0};
    return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

// Spherical interpolation along the shorter arc.
Quat slerp(const Quat& a, Quat b, double t) {
    double cosTheta = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation, so a negative dot product means b is on the far side;
    // negating it takes the shorter way round.
    if (cosTheta < 0.0) {
        for (double& c : b) c = -c;
        cosTheta = -cosTheta;
    }
    double wa = 1.0 - t, wb = t;
    // Near-equal rotations keep the linear weights, because sin(theta) would be close to zero as a
    // divisor. For a theta of 90 degrees and t = 0.5, both weights are sin(45) / sin(90), about
    // 0.707.
    if (cosTheta < 0.9999) {
        double theta = std::acos(std::min(cosTheta, 1.0));
        double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return normalized(
        {wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3]});
}

std::array<double, 10> keyValues(const GpbKey& key) {
    std::array<double, 10> v{};
    std::copy(key.values.begin(), key.values.end(), v.begin());
    // Joins the two arrays so that attribute offsets can run from 0 to 9 without regard to where a
    // value is stored.
    std::copy(key.extra.begin(), key.extra.end(), v.begin() + 7);
    return v;
}

} // namespace

NodePose decomposeTransform(const Matrix16& m) {
    NodePose pose;
    double axis[3][3];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) axis[c][r] = m[c * 4 + r];
        pose.scale[c] =
            std::sqrt(axis[c][0] * axis[c][0] + axis[c][1] * axis[c][1] + axis[c][2] * axis[c][2]);
    }
    double det = axis[0][0] * (axis[1][1] * axis[2][2] - axis[1][2] * axis[2][1]) -
                 axis[1][0] * (axis[0][1] * axis[2][2] - axis[0][2] * axis[2][1]) +
                 axis[2][0] * (axis[0][1] * axis[1][2] - axis[0][2] * axis[1][1]);
    // Column lengths lose the sign. With diagonal 1, 1, -1 the lengths are 1, 1, 1 and det is -1;
    // scale z becomes -1, and dividing by it turns the third axis into 0, 0, 1, leaving a proper
    // rotation.
    if (det < 0.0) pose.scale[2] = -pose.scale[2];
    // Set before the loop, which can return early: a pose with a flat axis still keeps its scale
    // and translation, with the identity rotation.
    pose.translation = {m[12], m[13], m[14]};
    for (int c = 0; c < 3; ++c) {
        if (pose.scale[c] == 0.0) return pose; // no rotation can be told from a flat axis
        for (double& v : axis[c]) v /= pose.scale[c];
    }
    // Rotation matrix R(row, column) = axis[column][row].
    double r00 = axis[0][0], r11 = axis[1][1], r22 = axis[2][2];
    double trace = r00 + r11 + r22;
    Quat q;
    // Each branch divides by a component that is well away from zero. A half turn about x has
    // diagonal 1, -1, -1 and trace -1, so the r00 branch runs: s = 2 * sqrt(4) = 4, giving x = 1
    // and w = 0.
    if (trace > 0.0) {
        double s = 0.5 / std::sqrt(trace + 1.0);
        q = {(axis[1][2] - axis[2][1]) * s, (axis[2][0] - axis[0][2]) * s, (axis[0][1] - axis[1][0]) * s,
             0.25 / s};
    } else if (r00 > r11 && r00 > r22) {
        double s = 2.0 * std::sqrt(1.0 + r00 - r11 - r22);
        q = {0.25 * s, (axis[1][0] + axis[0][1]) / s, (axis[2][0] + axis[0][2]) / s,
             (axis[1][2] - axis[2][1]) / s};
    } else if (r11 > r22) {
        double s = 2.0 * std::sqrt(1.0 + r11 - r00 - r22);
        q = {(axis[1][0] + axis[0][1]) / s, 0.25 * s, (axis[2][1] + axis[1][2]) / s,
             (axis[2][0] - axis[0][2]) / s};
    } else {
        double s = 2.0 * std::sqrt(1.0 + r22 - r00 - r11);
        q = {(axis[2][0] + axis[0][2]) / s, (axis[2][1] + axis[1][2]) / s, 0.25 * s,
             (axis[0][1] - axis[1][0]) / s};
    }
    pose.rotation = normalized(q);
    return pose;
}

Matrix16 composeTransform(const NodePose& pose) {
    Quat q = normalized(pose.rotation);
    double x = q[0], y = q[1], z = q[2], w = q[3];
    // Columns of the rotation matrix.
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                      {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                      {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    Matrix16 m = kIdentity16;
    // Scaling whole columns makes the scale act before the rotation. The bottom row stays 0, 0, 0,
    // 1 from the identity.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m[c * 4 + row] = static_cast<float>(r[c][row] * pose.scale[c]);
    for (int row = 0; row < 3; ++row) m[12 + row] = static_cast<float>(pose.translation[row]);
    return m;
}

Matrix16 multiplyTransforms(const Matrix16& a, const Matrix16& b) {
    Matrix16 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += double(a[k * 4 + r]) * double(b[c * 4 + k]);
            out[c * 4 + r] = static_cast<float>(s);
        }
    return out;
}

double animationDurationMs(const GpbAnimation& animation) {
    double longest = 0.0;
    for (const GpbChannel& c : animation.channels) {
        if (c.keys.empty()) continue;
        // Key times are unsigned in the file.
        double span = double(uint32_t(c.keys.back().timeMs)) - double(uint32_t(c.keys.front().timeMs));
        // Starting from 0 drops the negative span of a channel whose last key is earlier than its
        // first.
        longest = std::max(longest, span);
    }
    return longest;
}

std::array<double, 10> sampleChannel(const GpbChannel& channel, double fraction) {
    const std::vector<GpbKey>& keys = channel.keys;
    if (keys.empty()) return {};
    // Written as a negation so that a NaN fraction also yields the first key.
    if (keys.size() == 1 || !(fraction > 0.0)) return keyValues(keys.front());
    if (fraction >= 1.0) return keyValues(keys.back());
    // Key times as fractions of the channel's span; the last key sits at 1.
    double first = double(uint32_t(keys.front().timeMs));
    double span = double(uint32_t(keys.back().timeMs)) - first;
    auto at = [&](size_t i) {
        // Pinned to 1 even when the span is zero, where the earlier keys all sit at 0.
        if (i + 1 == keys.size()) return 1.0;
        return span > 0.0 ? (double(uint32_t(keys[i].timeMs)) - first) / span : 0.0;
    };
    // Stops at the last but one key, so i + 1 stays valid. Keys at 0, 100 and 400 ms sit at 0,
    // 0.25 and 1; fraction 0.5 gives i = 1 and t = 0.25 / 0.75, a third.
    size_t i = 0;
    while (i + 2 < keys.size() && at(i + 1) <= fraction) ++i;
    double t0 = at(i), t1 = at(i + 1);
    // Keys at equal or falling times have no interval to divide by; the later key is taken.
    double t = t1 > t0 ? std::clamp((fraction - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
    std::array<double, 10> a = keyValues(keys[i]), b = keyValues(keys[i + 1]), out{};
    for (size_t k = 0; k < out.size(); ++k) out[k] = a[k] + (b[k] - a[k]) * t;
    const AnimationAttribute* attribute = findAnimationAttribute(channel.targetAttribute);
    // The linear result for the four rotation components is replaced here; a negative offset means
    // the attribute has none.
    if (int q = attribute ? attribute->sphericalRotationAt : -1; q >= 0) {
        Quat r = slerp({a[q], a[q + 1], a[q + 2], a[q + 3]}, {b[q], b[q + 1], b[q + 2], b[q + 3]}, t);
        std::copy(r.begin(), r.end(), out.begin() + q);
    }
    return out;
}

bool playableChannel(const GpbChannel& channel) {
    uint32_t perKey = valuesPerKey(channel.targetAttribute);
    if (channel.targetAttribute == 0 || perKey == 0 || channel.keys.empty()) return false;
    // The product is formed in 64 bits so that a large key count cannot wrap and pass the test.
    return channel.valueCount == 0 || uint64_t(channel.valueCount) >= uint64_t(perKey) * channel.keys.size();
}

void applyAnimation(const GpbAnimation& animation, double timeMs, const std::vector<GpbNode>& nodes,
                    std::vector<NodePose>& poses) {
    std::unordered_map<std::string_view, size_t> byId;
    // emplace keeps the first entry of a repeated id. The keys are views into nodes, which must
    // not change while the map is in use.
    for (size_t i = 0; i < nodes.size(); ++i) byId.emplace(nodes[i].id, i);
    double duration = animationDurationMs(animation);
    // With a 2000 ms duration, 500 ms gives 0.25, which a 1000 ms channel reads at its own 250 ms.
    // A zero duration shows the first keys.
    double fraction = duration > 0.0 ? std::clamp(timeMs / duration, 0.0, 1.0) : 0.0;
    for (const GpbChannel& channel : animation.channels) {
        if (!playableChannel(channel)) continue;
        auto it = byId.find(channel.targetId);
        if (it == byId.end() || it->second >= poses.size()) continue;
        NodePose& pose = poses[it->second];
        std::array<double, 10> v = sampleChannel(channel, fraction);
        auto scale = [&](int at) { pose.scale = {v[at], v[at + 1], v[at + 2]}; };
        auto rotate = [&](int at) { pose.rotation = {v[at], v[at + 1], v[at + 2], v[at + 3]}; };
        auto translate = [&](int at) { pose.translation = {v[at], v[at + 1], v[at + 2]}; };
        // Channels apply in list order, so a later one wins where two set the same part. The
        // numbers passed are offsets into v: attribute 17 has scale at 0, rotation at 3 and
        // translation at 7.
        switch (channel.targetAttribute) {
        case 1:
            scale(0);
            break;
        case 2:
            pose.scale[0] = v[0];
            break;
        case 3:
            pose.scale[1] = v[0];
            break;
        case 4:
            pose.scale[2] = v[0];
            break;
        case 8:
            rotate(0);
            break;
        case 9:
            translate(0);
            break;
        case 10:
            pose.translation[0] = v[0];
            break;
        case 11:
            pose.translation[1] = v[0];
            break;
        case 12:
            pose.translation[2] = v[0];
            break;
        case 16:
            rotate(0), translate(4);
            break;
        case 17:
            scale(0), rotate(3), translate(7);
            break;
        case 18:
            scale(0), translate(3);
            break;
        case 19:
            scale(0), rotate(3);
            break;
        default:
            break;
        }
    }
}

std::vector<Matrix16> worldTransforms(const std::vector<NodePose>& poses,
                                      const std::vector<int32_t>& parents) {
    std::vector<Matrix16> world(poses.size());
    for (size_t i = 0; i < poses.size(); ++i) {
        Matrix16 local = composeTransform(poses[i]);
        int32_t p = i < parents.size() ? parents[i] : -1;
        // One forward pass is enough because a parent with a lower index already has its world
        // matrix; a node without such a parent is treated as a root.
        world[i] = p >= 0 && size_t(p) < i ? multiplyTransforms(world[p], local) : local;
    }
    return world;
}

} // namespace gpb
