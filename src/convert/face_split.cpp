#include "convert/face_split.h"

#include "convert/vector_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Every expression below is evaluated as written (the library is built with -ffp-contract=off):
// modes 1 and 2 choose between fans whose scores tie mathematically by the last bit of double
// arithmetic, so a reciprocal, another summation order or a fused multiply-add would change which
// triangles come out. Comparisons with NaN are false, which settles faces with coincident corners.

namespace convert {
namespace {

using mqo::Vec3d;

inline double length(const Vec3d& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// Each component divided by the length; a zero vector gives NaN components.
inline Vec3d unit(const Vec3d& v) {
    const double len = length(v);
    return Vec3d{v.x / len, v.y / len, v.z / len};
}
// -1, 0 or +1; NaN gives 0.
inline double signOf(double d) {
    return d > 0.0 ? 1.0 : (d < 0.0 ? -1.0 : 0.0);
}

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

void appendFan(int32_t n, int32_t apex, std::vector<Triangle>& out) {
    for (int32_t j = 0; j + 2 < n; ++j) out.push_back(Triangle{apex, (apex + j + 1) % n, (apex + j + 2) % n});
}

// Fan normals of apex s: G[j] = unit(U[j] x U[j+1]), U[j] = unit(P[s+j+1] - P[s]).
// Calls visit(j, G[j]) for j = 0..n-3.
template <typename Visit> void fanNormals(const Vec3d* P, int32_t n, int32_t s, Visit&& visit) {
    Vec3d previous = unit(sub(P[(s + 1) % n], P[s]));
    for (int32_t j = 0; j + 2 < n; ++j) {
        const Vec3d next = unit(sub(P[(s + j + 2) % n], P[s]));
        visit(j, unit(cross(previous, next)));
        previous = next;
    }
}

// dot(G[j-1], G[j]) of apex s (1 <= j <= n-3), from scratch: every step is a function of the
// corners alone, so this is the value the walk in fanNormals gives.
double fanDot(const Vec3d* P, int32_t n, int32_t s, int32_t j) {
    const Vec3d u0 = unit(sub(P[(s + j) % n], P[s]));
    const Vec3d u1 = unit(sub(P[(s + j + 1) % n], P[s]));
    const Vec3d u2 = unit(sub(P[(s + j + 2) % n], P[s]));
    return dot(unit(cross(u0, u1)), unit(cross(u1, u2)));
}

#ifdef __SSE2__
// Two 3-vectors side by side, one per SSE2 lane: every operation below is the scalar one done on
// both lanes at once, with the same correctly rounded results.
struct Pair3 {
    __m128d x, y, z;
};

inline Pair3 subPair(const Vec3d& a0, const Vec3d& b0, const Vec3d& a1, const Vec3d& b1) {
    return Pair3{_mm_sub_pd(_mm_set_pd(a1.x, a0.x), _mm_set_pd(b1.x, b0.x)),
                 _mm_sub_pd(_mm_set_pd(a1.y, a0.y), _mm_set_pd(b1.y, b0.y)),
                 _mm_sub_pd(_mm_set_pd(a1.z, a0.z), _mm_set_pd(b1.z, b0.z))};
}
inline __m128d dotPair(const Pair3& a, const Pair3& b) {
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(a.x, b.x), _mm_mul_pd(a.y, b.y)), _mm_mul_pd(a.z, b.z));
}
inline Pair3 unitPair(const Pair3& v) {
    const __m128d len = _mm_sqrt_pd(dotPair(v, v));
    return Pair3{_mm_div_pd(v.x, len), _mm_div_pd(v.y, len), _mm_div_pd(v.z, len)};
}
inline Pair3 crossPair(const Pair3& u, const Pair3& v) {
    return Pair3{_mm_sub_pd(_mm_mul_pd(u.y, v.z), _mm_mul_pd(u.z, v.y)),
                 _mm_sub_pd(_mm_mul_pd(u.z, v.x), _mm_mul_pd(u.x, v.z)),
                 _mm_sub_pd(_mm_mul_pd(u.x, v.y), _mm_mul_pd(u.y, v.x))};
}
inline Pair3 negPair(const Pair3& v) {
    const __m128d sign = _mm_set1_pd(-0.0);
    return Pair3{_mm_xor_pd(v.x, sign), _mm_xor_pd(v.y, sign), _mm_xor_pd(v.z, sign)};
}
// Lane 0 from a's lane 1, lane 1 from b's lane 0.
inline Pair3 crossLanes(const Pair3& a, const Pair3& b) {
    return Pair3{_mm_shuffle_pd(a.x, b.x, 1), _mm_shuffle_pd(a.y, b.y, 1), _mm_shuffle_pd(a.z, b.z, 1)};
}

// bestFanApex for a quad, the most common polygon. Each apex's fan has two normals and so one dot
// product. The edge directions are shared between the apexes at both ends of the edge, and the
// diagonal's between the two apexes on it: going the other way round the direction is the negated
// one, which differs from the one computed afresh at most in the sign of a zero component. That
// changes at most the sign of a zero dot product, which compares equal either way, so the same
// apex wins as in the general walk (where an apex wins only with a score above every earlier
// one's, and a NaN dot product leaves its score at 2). Apexes 0 and 1 share the lanes, then 2 and 3.
int32_t bestQuadApex(const Vec3d* P, double& bestScore) {
    const Pair3 e01 = unitPair(subPair(P[1], P[0], P[2], P[1]));
    const Pair3 e23 = unitPair(subPair(P[3], P[2], P[0], P[3]));
    const Pair3 d01 = unitPair(subPair(P[2], P[0], P[3], P[1]));
    // Apex s: U0 = P[s+1] - P[s], U1 = P[s+2] - P[s], U2 = P[s+3] - P[s], all made unit.
    auto fanDots = [](const Pair3& u0, const Pair3& u1, const Pair3& u2, double* out) {
        _mm_storeu_pd(out, dotPair(unitPair(crossPair(u0, u1)), unitPair(crossPair(u1, u2))));
    };
    double d[4];
    fanDots(e01, d01, negPair(crossLanes(e23, e01)), d);
    fanDots(e23, negPair(d01), negPair(crossLanes(e01, e23)), d + 2);
    int32_t bestApex = 0;
    bestScore = -2.0;
    for (int32_t s = 0; s < 4; ++s) {
        const double score = d[s] < 2.0 ? d[s] : 2.0;
        if (score > bestScore) {
            bestScore = score;
            bestApex = s;
        }
    }
    return bestApex;
}
#endif

// The apex whose fan has the largest smallest dot product between neighbouring fan normals (the
// first such apex). An apex can only win with every one of its dot products above the best score
// so far, so its walk stops at the first one that is not; the corner where the last apex stopped
// is looked at first, since a fold or a concave corner there usually rules out the next apex too.
// This keeps big faces near-linear in practice while choosing exactly the apex the full walk
// would.
int32_t bestFanApex(const Vec3d* P, int32_t n, double& bestScore) {
#ifdef __SSE2__
    if (n == 4) return bestQuadApex(P, bestScore);
#endif
    int32_t bestApex = 0;
    bestScore = -2.0;
    int32_t hint = -1;
    for (int32_t s = 0; s < n; ++s) {
        if (hint >= 0) {
            const int32_t j = ((hint - s - 1) % n + n) % n;
            if (j >= 1 && j <= n - 3 && fanDot(P, n, s, j) <= bestScore) continue;
        }
        double score = 2.0;
        int32_t lowest = -1;
        bool ruledOut = false;
        Vec3d previous = unit(sub(P[(s + 1) % n], P[s]));
        Vec3d last{};
        for (int32_t j = 0; j + 2 < n; ++j) {
            const Vec3d next = unit(sub(P[(s + j + 2) % n], P[s]));
            const Vec3d g = unit(cross(previous, next));
            previous = next;
            if (j > 0) {
                const double d = dot(last, g);
                if (d < score) {
                    score = d;
                    lowest = (s + j + 1) % n;
                }
                if (d <= bestScore) {
                    ruledOut = true;
                    hint = (s + j + 1) % n;
                    break;
                }
            }
            last = g;
        }
        if (!ruledOut && score > bestScore) {
            bestScore = score;
            bestApex = s;
            if (lowest >= 0) hint = lowest;
        }
    }
    return bestApex;
}

// The plane normal for the projection: the sign-weighted sum of the fan normals G of the last
// apex, taken for the first k whose G[k] has the fewest exact zero dot products with the others.
Vec3d projectionNormal(const Vec3d* G, int32_t g) {
    // A zero count depends only on the value of G[k], and most faces repeat few values when they
    // have zeros at all, so counts are remembered per value.
    struct BitsHash {
        size_t operator()(const std::array<uint64_t, 3>& b) const {
            return std::hash<uint64_t>()(b[0] * 0x9E3779B97F4A7C15ull ^ b[1] * 0xC2B2AE3D27D4EB4Full ^ b[2]);
        }
    };
    std::unordered_map<std::array<uint64_t, 3>, int32_t, BitsHash> zerosOf;
    auto bits = [](const Vec3d& v) {
        std::array<uint64_t, 3> b;
        std::memcpy(&b[0], &v.x, 8);
        std::memcpy(&b[1], &v.y, 8);
        std::memcpy(&b[2], &v.z, 8);
        return b;
    };
    int32_t kept = -1, fewestZeros = g + 1;
    for (int32_t k = 0; k < g; ++k) {
        auto [it, added] = zerosOf.try_emplace(bits(G[k]), 0);
        if (added) {
            int32_t zeros = 0;
            for (int32_t m = 0; m < g; ++m)
                if (dot(G[m], G[k]) == 0.0) ++zeros;
            it->second = zeros;
        }
        if (it->second < fewestZeros) {
            fewestZeros = it->second;
            kept = k;
        }
        if (fewestZeros == 0) break;
    }
    Vec3d sum{0.0, 0.0, 0.0};
    for (int32_t m = 0; m < g; ++m) {
        const double s = signOf(dot(G[m], G[kept]));
        sum = Vec3d{sum.x + s * G[m].x, sum.y + s * G[m].y, sum.z + s * G[m].z};
    }
    return sum;
}

// Ear clipping over the corners of the projected polygon, one ear per pass. Each pass decides,
// from the signs and turning angles of all remaining corners, which sign of turn an ear must
// have, then takes the first corner in polygon order with that sign whose ear holds no other
// corner. Only the two neighbours of a clipped ear change, so the angles are kept per corner and
// their sums are kept exactly (in fixed point) and rounded only where rounding could decide; a
// corner found not to be an ear waits until the corner inside its ear is clipped; and the corners
// inside a candidate ear are found through a grid. The triangles are the ones the pass-by-pass
// evaluation of the rules gives.
class EarClipper {
  public:
    EarClipper(const Vec3d* Q, int32_t n, std::vector<Triangle>& out) : Q_(Q), n_(n), out_(out) {}
    void run();

  private:
    struct Corner {
        int32_t prev = 0, next = 0;
        Vec3d F;             // unit direction of the edge to next (z 0, or NaN when zero length)
        double length = 0.0; // length of that edge
        double t = 0.0, theta = 0.0;
        int version = 0; // changes whenever t, F or the neighbours change
        int8_t cls = 0;  // sign class of t: 0 (+), 1 (-), 2 (zero or NaN)
        bool alive = true, waiting = false;
    };
    static constexpr int kFixedBits = 90;
    using Fixed = __int128;

    void edge(int32_t c);
    void turn(int32_t c);
    void count(int32_t c, int direction);
    void place(int32_t c);
    void unplace(int32_t c);
    int chooseSign();
    bool rejected(int32_t c, int32_t& blocker) const;
    bool rejects(int32_t c, int32_t k) const;
    void buildGrid();

    const Vec3d* Q_;
    int32_t n_;
    std::vector<Triangle>& out_;
    std::vector<Corner> corners_;
    int32_t head_ = 0, m_ = 0;
    std::set<int32_t> candidates_[3];
    std::vector<std::vector<std::pair<int32_t, int>>> waitingOn_;
    int32_t pos_ = 0, neg_ = 0, nanPos_ = 0, nanNeg_ = 0;
    Fixed sumPos_ = 0, sumNeg_ = 0;
    // Grid over the projected corners (x, y); empty when a coordinate is not finite.
    double gridX_ = 0, gridY_ = 0, cell_ = 0;
    int32_t gridSide_ = 0;
    std::vector<std::vector<int32_t>> grid_;
};

void EarClipper::edge(int32_t c) {
    Corner& k = corners_[c];
    const Vec3d& a = Q_[c];
    const Vec3d& b = Q_[k.next];
    const Vec3d e{b.x - a.x, b.y - a.y, 0.0};
    const double len = length(e);
    k.length = len;
    k.F = Vec3d{e.x / len, e.y / len, e.z / len};
}

void EarClipper::turn(int32_t c) {
    Corner& k = corners_[c];
    const Vec3d& fp = corners_[k.prev].F;
    const Vec3d& fc = k.F;
    k.t = -(fp.x * fc.y - fp.y * fc.x);
    k.theta = std::acos(-dot(fp, fc));
    k.cls = k.t > 0.0 ? 0 : (k.t < 0.0 ? 1 : 2);
}

void EarClipper::count(int32_t c, int direction) {
    const Corner& k = corners_[c];
    if (k.cls == 2) return;
    const bool nan = std::isnan(k.theta);
    const Fixed value = nan ? 0 : static_cast<Fixed>(std::ldexp(k.theta, kFixedBits));
    if (k.cls == 0) {
        pos_ += direction;
        nanPos_ += nan ? direction : 0;
        sumPos_ += direction * value;
    } else {
        neg_ += direction;
        nanNeg_ += nan ? direction : 0;
        sumNeg_ += direction * value;
    }
}

void EarClipper::place(int32_t c) {
    candidates_[corners_[c].cls].insert(c);
}

void EarClipper::unplace(int32_t c) {
    Corner& k = corners_[c];
    if (k.waiting)
        k.waiting = false; // its entry in a waiting list is stale from now on
    else
        candidates_[k.cls].erase(c);
}

// 1 (+), -1 (-) or 0: the turn sign an ear must have in this pass.
int EarClipper::chooseSign() {
    const double target = static_cast<double>(m_ - 2);
    // An angle that is NaN makes its sum NaN, and neither rounding can then equal the target.
    if (nanPos_ > 0 || nanNeg_ > 0) return 0;
    auto exact = [](Fixed v) { return std::ldexp(static_cast<double>(v), -kFixedBits); };
    const double tp = exact(sumPos_), tn = exact(sumNeg_);
    // The sums taken in polygon order differ from the exact ones by at most (m-1) units of
    // rounding of the total; the three operations after them add a few more. When no value in
    // that range rounds differently the order does not matter.
    const double slack =
        (static_cast<double>(m_) + 16.0) * 2.3e-16 * (tp + tn + 4.0 * kPi * m_) / kPi + 1e-12;
    auto settled = [&](double x, bool& equal) {
        const double lo = x - slack, hi = x + slack;
        if (lo > target - 0.5 && hi < target + 0.5) {
            equal = true;
            return true;
        }
        if (hi < target - 0.5 || lo > target + 0.5) {
            equal = false;
            return true;
        }
        return false;
    };
    bool first = false, second = false;
    bool sure = settled((neg_ * kTwoPi + tp - tn) / kPi, first) &&
                (first || settled((pos_ * kTwoPi + tn - tp) / kPi, second));
    if (!sure) {
        double sPos = 0.0, sNeg = 0.0;
        int32_t c = head_;
        for (int32_t i = 0; i < m_; ++i, c = corners_[c].next) {
            const Corner& k = corners_[c];
            if (k.t > 0.0)
                sPos += k.theta;
            else if (k.t < 0.0)
                sNeg += k.theta;
        }
        first = std::round((neg_ * kTwoPi + sPos - sNeg) / kPi) == target;
        second = !first && std::round((pos_ * kTwoPi + sNeg - sPos) / kPi) == target;
    }
    return first ? 1 : (second ? -1 : 0);
}

// Whether corner k lies in the ear at corner c, evaluated as the rules write it.
bool EarClipper::rejects(int32_t c, int32_t k) const {
    const Corner& kc = corners_[c];
    const Corner& kp = corners_[kc.prev];
    const Vec3d& fc = kc.F;
    const Vec3d& fp = kp.F;
    const double invC = kc.length > 0.0 ? 1.0 / kc.length : 0.0;
    const double invP = kp.length > 0.0 ? 1.0 / kp.length : 0.0;
    const Vec3d v = sub(Q_[k], Q_[c]);
    const double a = dot(v, fc) * invC;
    const double b = dot(v, Vec3d{-fp.x, -fp.y, -fp.z}) * invP;
    return a >= 0.0 && b >= 0.0 && a + b <= 1.0;
}

bool EarClipper::rejected(int32_t c, int32_t& blocker) const {
    const Corner& kc = corners_[c];
    const int32_t p = kc.prev, q = kc.next;
    auto scanRing = [&] {
        for (int32_t k = corners_[q].next; k != p; k = corners_[k].next) {
            if (rejects(c, k)) {
                blocker = k;
                return true;
            }
        }
        return false;
    };
    // A corner that blocks an ear is most often one of its near neighbours along the ring.
    {
        int32_t after = corners_[q].next, before = corners_[p].prev;
        for (int step = 0; step < 16 && after != p && before != q; ++step) {
            if (rejects(c, after)) {
                blocker = after;
                return true;
            }
            if (rejects(c, before)) {
                blocker = before;
                return true;
            }
            after = corners_[after].next;
            before = corners_[before].prev;
        }
    }
    // In exact arithmetic the corners the rules find form the triangle 0, p1, p2 (relative to
    // corner c) where p1 has a = 0, b = 1 and p2 has a = 1, b = 0. Only grid cells that meet that
    // triangle, widened far beyond any rounding, are looked at. An acute corner makes the
    // triangle wide, so this matters most for spiky faces.
    const Vec3d& fc = kc.F;
    const Vec3d& fp = corners_[p].F;
    const double det = fc.x * -fp.y - fc.y * -fp.x;
    if (grid_.empty() || !(std::fabs(det) > 1e-12)) return scanRing();
    const double lc = kc.length, lp = corners_[p].length;
    // v = M^-1 r for M = [fc; -fp]
    const double p1x = (fc.y * lp) / -det, p1y = (fc.x * lp) / det;
    const double p2x = (-fp.y * lc) / det, p2y = (fp.x * lc) / det;
    const double size = std::fabs(p1x) + std::fabs(p1y) + std::fabs(p2x) + std::fabs(p2y);
    const double margin = size * 1e-6 + 1e-9 * (std::fabs(Q_[c].x) + std::fabs(Q_[c].y)) + 1e-300;
    if (!std::isfinite(size)) return scanRing();
    const double cx = Q_[c].x, cy = Q_[c].y;
    const double tx[3] = {0.0, p1x, p2x}, ty[3] = {0.0, p1y, p2y};
    const double minX = std::min({0.0, p1x, p2x}) - margin, maxX = std::max({0.0, p1x, p2x}) + margin;
    const double minY = std::min({0.0, p1y, p2y}) - margin, maxY = std::max({0.0, p1y, p2y}) + margin;
    auto cellOf = [&](double v, double origin) {
        double i = std::floor((v - origin) / cell_);
        return static_cast<int32_t>(std::clamp(i, 0.0, double(gridSide_ - 1)));
    };
    const int32_t x0 = cellOf(cx + minX, gridX_), x1 = cellOf(cx + maxX, gridX_);
    const int32_t y0 = cellOf(cy + minY, gridY_), y1 = cellOf(cy + maxY, gridY_);
    (void)x0, (void)x1;
    // Row by row, only the cells the triangle (widened by the margin) reaches.
    for (int32_t y = y0; y <= y1; ++y) {
        const double ya = gridY_ + y * cell_ - cy - margin, yb = ya + cell_ + 2 * margin;
        double lo = INFINITY, hi = -INFINITY;
        for (int e = 0; e < 3; ++e) {
            const double ux = tx[e], uy = ty[e], wx = tx[(e + 1) % 3], wy = ty[(e + 1) % 3];
            if (uy >= ya && uy <= yb) lo = std::min(lo, ux), hi = std::max(hi, ux);
            for (double level : {ya, yb}) {
                if ((uy - level) * (wy - level) <= 0.0 && uy != wy) {
                    const double x = ux + (level - uy) * (wx - ux) / (wy - uy);
                    lo = std::min(lo, x), hi = std::max(hi, x);
                }
            }
        }
        if (!(lo <= hi)) continue;
        const int32_t xa = cellOf(cx + lo - margin, gridX_), xb = cellOf(cx + hi + margin, gridX_);
        for (int32_t x = xa; x <= xb; ++x) {
            for (int32_t k : grid_[size_t(y) * gridSide_ + x]) {
                if (!corners_[k].alive || k == c || k == p || k == q) continue;
                if (rejects(c, k)) {
                    blocker = k;
                    return true;
                }
            }
        }
    }
    return false;
}

void EarClipper::buildGrid() {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int32_t k = 0; k < n_; ++k) {
        const Vec3d& q = Q_[k];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return;
        minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
    gridSide_ = std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(double(n_))));
    const double extent = std::max(maxX - minX, maxY - minY);
    if (!(extent > 0.0) || !std::isfinite(extent)) return;
    cell_ = extent / gridSide_ * (1.0 + 1e-9);
    gridX_ = minX;
    gridY_ = minY;
    grid_.assign(size_t(gridSide_) * gridSide_, {});
    for (int32_t k = 0; k < n_; ++k) {
        const int32_t x = std::min<int32_t>(gridSide_ - 1, static_cast<int32_t>((Q_[k].x - minX) / cell_));
        const int32_t y = std::min<int32_t>(gridSide_ - 1, static_cast<int32_t>((Q_[k].y - minY) / cell_));
        grid_[size_t(y) * gridSide_ + x].push_back(k);
    }
}

void EarClipper::run() {
    corners_.assign(n_, {});
    waitingOn_.assign(n_, {});
    for (int32_t k = 0; k < n_; ++k) {
        corners_[k].prev = (k + n_ - 1) % n_;
        corners_[k].next = (k + 1) % n_;
    }
    head_ = 0;
    m_ = n_;
    for (int32_t k = 0; k < n_; ++k) edge(k);
    for (int32_t k = 0; k < n_; ++k) {
        turn(k);
        count(k, +1);
        place(k);
    }
    buildGrid();

    for (int32_t pass = 0; pass < n_ && m_ >= 3; ++pass) {
        if (pos_ == 0 || neg_ == 0) {
            const int32_t first = head_;
            int32_t b = corners_[first].next;
            for (int32_t j = 0; j + 2 < m_; ++j, b = corners_[b].next)
                out_.push_back(Triangle{first, b, corners_[b].next});
            break;
        }
        const int o = chooseSign();
        const int cls = o == 1 ? 0 : (o == -1 ? 1 : 2);
        int32_t ear = -1;
        if (m_ <= 3) {
            int32_t c = head_;
            for (int32_t i = 0; i < m_ && ear < 0; ++i, c = corners_[c].next)
                if (corners_[c].cls == cls) ear = c;
        } else {
            while (!candidates_[cls].empty()) {
                const int32_t c = *candidates_[cls].begin();
                int32_t blocker = -1;
                if (!rejected(c, blocker)) {
                    ear = c;
                    break;
                }
                candidates_[cls].erase(candidates_[cls].begin());
                corners_[c].waiting = true;
                waitingOn_[blocker].emplace_back(c, corners_[c].version);
            }
        }
        if (ear < 0) ear = corners_[head_].next; // the corner at position 1
        const int32_t p = corners_[ear].prev, q = corners_[ear].next;
        out_.push_back(Triangle{p, ear, q});

        // Clip: the ear leaves, its neighbours get a new edge and new turns.
        for (int32_t c : {p, ear, q}) {
            count(c, -1);
            unplace(c);
        }
        corners_[ear].alive = false;
        corners_[p].next = q;
        corners_[q].prev = p;
        if (ear == head_) head_ = q;
        --m_;
        edge(p);
        for (int32_t c : {p, q}) {
            turn(c);
            ++corners_[c].version;
            count(c, +1);
            place(c);
        }
        for (const auto& [c, version] : waitingOn_[ear]) {
            Corner& k = corners_[c];
            if (k.alive && k.waiting && k.version == version) {
                k.waiting = false;
                place(c);
            }
        }
        waitingOn_[ear].clear();
        waitingOn_[ear].shrink_to_fit();
    }
}

// Smallest dot product between the normals of triangles (first..end of out) that share an edge.
double clippedScore(const Vec3d* P, const Triangle* tris, int32_t count) {
    std::vector<Vec3d> normal(count);
    for (int32_t i = 0; i < count; ++i) {
        const Vec3d& p0 = P[tris[i][0]];
        const Vec3d& p1 = P[tris[i][1]];
        const Vec3d& p2 = P[tris[i][2]];
        normal[i] = unit(cross(sub(p2, p1), sub(p1, p0)));
    }
    // Triangles with two corners in common share an edge; a minimum does not depend on the order
    // in which the pairs are met.
    std::unordered_map<uint64_t, std::vector<int32_t>> byEdge;
    byEdge.reserve(size_t(count) * 3);
    for (int32_t i = 0; i < count; ++i) {
        for (int e = 0; e < 3; ++e) {
            uint32_t a = uint32_t(tris[i][e]), b = uint32_t(tris[i][(e + 1) % 3]);
            if (a == b) continue;
            if (a > b) std::swap(a, b);
            byEdge[uint64_t(a) << 32 | b].push_back(i);
        }
    }
    double score = 2.0;
    for (const auto& [key, list] : byEdge) {
        for (size_t x = 0; x < list.size(); ++x) {
            for (size_t y = x + 1; y < list.size(); ++y) {
                if (list[x] == list[y]) continue;
                const double d = dot(normal[list[x]], normal[list[y]]);
                if (d < score) score = d;
            }
        }
    }
    return score;
}

// Ear clipping in the face's plane, then compared with the best fan. n >= 6.
void projectionSplit(const Vec3d* P, int32_t n, int32_t bestApex, double bestScore,
                     std::vector<Triangle>& out, SplitScratch& scratch) {
    const int32_t g = n - 2;
    scratch.fanNormal.resize(g);
    scratch.projected.resize(n);
    Vec3d* G = scratch.fanNormal.data();
    Vec3d* Q = scratch.projected.data();

    // Plane normal from the fan normals of the last apex.
    fanNormals(P, n, n - 1, [&](int32_t j, const Vec3d& v) { G[j] = v; });
    const Vec3d N = unit(projectionNormal(G, g));

    // Projection frame; a NaN N.z compares unequal to nothing, so it takes the second branch.
    const Vec3d A = (N.z > 0.0 || N.z < 0.0) ? unit(Vec3d{N.z, 0.0, -N.x}) : Vec3d{0.0, 0.0, -1.0};
    const Vec3d B = unit(cross(N, A));
    for (int32_t k = 0; k < n; ++k) Q[k] = Vec3d{dot(A, P[k]), dot(B, P[k]), dot(N, P[k])};

    const size_t firstTriangle = out.size();
    EarClipper(Q, n, out).run();

    const int32_t count = static_cast<int32_t>(out.size() - firstTriangle);
    if (bestScore > clippedScore(P, out.data() + firstTriangle, count)) {
        out.resize(firstTriangle);
        appendFan(n, bestApex, out);
    }
}

} // namespace

void splitPolygon(const mqo::Vec3d* corners, int32_t n, int32_t mode, std::vector<Triangle>& out,
                  SplitScratch& scratch) {
    if (n < 3) return;
    if (n == 3 || mode == 0) {
        appendFan(n, 0, out);
        return;
    }
    double bestScore = -2.0;
    const int32_t apex = bestFanApex(corners, n, bestScore);
    if (n <= 5 || mode == 1) {
        appendFan(n, apex, out);
        return;
    }
    projectionSplit(corners, n, apex, bestScore, out, scratch);
}

std::vector<Triangle> splitFace(const mqo::MqoObject& object, const mqo::MqoFace& face, int32_t mode) {
    const int32_t n = static_cast<int32_t>(face.indices.size());
    const int64_t vertexCount = static_cast<int64_t>(object.vertices.size());
    std::vector<Vec3d> corners;
    corners.reserve(n);
    std::vector<Triangle> tris;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = face.indices[k];
        if (v < 0 || v >= vertexCount) return tris; // a corner naming no vertex: the face is left out
        corners.push_back(object.vertices[v]);
    }
    SplitScratch scratch;
    splitPolygon(corners.data(), n, mode, tris, scratch);
    return tris;
}

std::vector<Triangle> fanSplit(const mqo::MqoFace& face, int32_t apex) {
    std::vector<Triangle> tris;
    appendFan(static_cast<int32_t>(face.indices.size()), apex, tris);
    return tris;
}

} // namespace convert
