#include "platform/navigation/VelocitySampler.h"

#include <DetourCommon.h>

#include <cfloat>
#include <cmath>

namespace brawler {

// Every step below is Detour's own arithmetic in Detour's order, so that the floats come out
// the same; only values that do not change between samples are taken out of the loops.

namespace {
constexpr float kPi = 3.14159265f;  // Detour's
}

void VelocitySampler::addCircle(const float* pos, float rad, const float* vel, const float* dvel) {
    if (ncircles_ >= kMaxCircles) return;
    Circle& c = circles_[ncircles_++];
    dtVcopy(c.p, pos);
    c.rad = rad;
    dtVcopy(c.vel, vel);
    dtVcopy(c.dvel, dvel);
}

void VelocitySampler::addSegment(const float* p, const float* q) {
    if (nsegments_ >= kMaxSegments) return;
    Segment& s = segments_[nsegments_++];
    dtVcopy(s.p, p);
    dtVcopy(s.q, q);
}

void VelocitySampler::prepare(const float* pos, float rad, const float* dvel) {
    for (int i = 0; i < ncircles_; ++i) {
        Circle& c = circles_[i];
        // Which side to pass on.
        const float orig[3] = {0, 0, 0};
        float dv[3];
        dtVsub(c.dp, c.p, pos);
        dtVnormalize(c.dp);
        dtVsub(dv, c.dvel, dvel);
        const float a = dtTriArea2D(orig, c.dp, dv);
        if (a < 0.01f) {
            c.np[0] = -c.dp[2];
            c.np[2] = c.dp[0];
        } else {
            c.np[0] = c.dp[2];
            c.np[2] = -c.dp[0];
        }
        // What the sweep against this circle needs of it.
        float s[3];
        dtVsub(s, c.p, pos);
        const float r = rad + c.rad;
        c.sx = s[0], c.sz = s[2];
        c.c = dtVdot2D(s, s) - r * r;
    }
    for (int i = 0; i < nsegments_; ++i) {
        Segment& s = segments_[i];
        // Whether the agent is all but touching it.
        const float r = 0.01f;
        float t;
        s.touch = dtDistancePtSegSqr2D(pos, s.p, s.q, t) < dtSqr(r);
        float v[3], w[3];
        dtVsub(v, s.q, s.p);
        dtVsub(w, pos, s.p);
        s.vx = v[0], s.vz = v[2];
        s.wx = w[0], s.wz = w[2];
        s.t = dtVperp2D(v, w);
        float sdir[3];
        dtVsub(sdir, s.q, s.p);
        s.nx = -sdir[2];
        s.nz = sdir[0];
    }
}

// The circles: the earliest time one would be hit (lowering tmin), and the side preference
// summed over all of them. False as soon as a hit comes sooner than tThreshold.
bool VelocitySampler::sweepCircles(const float* vcand, const float* vel, float tThreshold,
                                   float& tmin, float& side, int& nside) const {
    // Reciprocal velocity: twice the candidate less the agent's own, less the neighbour's.
    float twice[3];
    dtVscale(twice, vcand, 2);
    dtVsub(twice, twice, vel);
    for (int i = 0; i < ncircles_; ++i) {
        const Circle& c = circles_[i];
        float vab[3];
        dtVsub(vab, twice, c.vel);
        side +=
            dtClamp(dtMin(dtVdot2D(c.dp, vab) * 0.5f + 0.5f, dtVdot2D(c.np, vab) * 2), 0.0f, 1.0f);
        nside++;
        // Sweep of the two circles.
        float a = dtVdot2D(vab, vab);
        if (a < 0.0001f) continue;  // not moving
        const float b = vab[0] * c.sx + vab[2] * c.sz;
        const float d = b * b - a * c.c;
        if (d < 0.0f) continue;
        a = 1.0f / a;
        const float rd = std::sqrt(d);
        float htmin = (b - rd) * a;
        const float htmax = (b + rd) * a;
        // Overlapping already: avoid it the more.
        if (htmin < 0.0f && htmax > 0.0f) htmin = -htmin * 0.5f;
        if (htmin >= 0.0f && htmin < tmin) {
            tmin = htmin;
            if (tmin < tThreshold) return false;
        }
    }
    return true;
}

// The walls, likewise.
bool VelocitySampler::sweepSegments(const float* vcand, float tThreshold, float& tmin) const {
    for (int i = 0; i < nsegments_; ++i) {
        const Segment& s = segments_[i];
        float htmin = 0;
        if (s.touch) {
            // Heading away from a wall it touches is no collision; toward it, one at once.
            if (s.nx * vcand[0] + s.nz * vcand[2] < 0.0f) continue;
            htmin = 0.0f;
        } else {
            // The candidate's ray against the segment.
            float d = vcand[2] * s.vx - vcand[0] * s.vz;
            if (std::fabs(d) < 1e-6f) continue;
            d = 1.0f / d;
            htmin = s.t * d;
            if (htmin < 0 || htmin > 1) continue;
            const float along = (vcand[2] * s.wx - vcand[0] * s.wz) * d;
            if (along < 0 || along > 1) continue;
        }
        htmin *= 2.0f;  // walls count for less
        if (htmin < tmin) {
            tmin = htmin;
            if (tmin < tThreshold) return false;
        }
    }
    return true;
}

float VelocitySampler::sample(float vx, float vz, const float* vel, const float* dvel,
                              float minPenalty) const {
    const float vcand[3] = {vx, 0.0f, vz};
    // Straying from the desired and the current velocity.
    const float vpen = params_.weightDesVel * (dtVdist2D(vcand, dvel) * invVmax_);
    const float vcpen = params_.weightCurVel * (dtVdist2D(vcand, vel) * invVmax_);
    // A hit sooner than this makes the sample worse than the best so far.
    const float minPen = minPenalty - vpen - vcpen;
    const float tThreshold = (params_.weightToi / minPen - 0.1f) * params_.horizTime;
    if (tThreshold - params_.horizTime > -FLT_EPSILON) return minPenalty;

    float tmin = params_.horizTime;
    float side = 0;
    int nside = 0;
    if (!sweepCircles(vcand, vel, tThreshold, tmin, side, nside)) return minPenalty;
    if (!sweepSegments(vcand, tThreshold, tmin)) return minPenalty;
    if (nside) side /= static_cast<float>(nside);
    const float spen = params_.weightSide * side;
    const float tpen = params_.weightToi * (1.0f / (0.1f + tmin * invHorizTime_));
    return vpen + vcpen + spen + tpen;
}

// The desired direction (x, z at 0 and 2) and the same turned by half a step (at 3 and 5).
void VelocitySampler::desiredDirections(const float* dvel, float* ddir) const {
    dtVcopy(ddir, dvel);
    float d = std::sqrt(ddir[0] * ddir[0] + ddir[2] * ddir[2]);
    if (d != 0) {
        d = 1.0f / d;
        ddir[0] *= d;
        ddir[2] *= d;
    }
    ddir[3] = ddir[0] * halfC_ - ddir[2] * halfS_;
    ddir[5] = ddir[0] * halfS_ + ddir[2] * halfC_;
    ddir[4] = ddir[1];
}

// Rings of samples turned to the desired velocity, every other ring offset by half a step;
// the centre first. Returns the number of samples (x, z pairs) written to pat.
int VelocitySampler::buildPattern(const float* ddir, int nd, int nr, float* pat) const {
    const float ca = ca_, sa = sa_;
    int npat = 0;
    pat[npat * 2 + 0] = 0;
    pat[npat * 2 + 1] = 0;
    npat++;
    for (int j = 0; j < nr; ++j) {
        const float r = static_cast<float>(nr - j) / static_cast<float>(nr);
        pat[npat * 2 + 0] = ddir[static_cast<std::size_t>(j % 2) * 3] * r;
        pat[npat * 2 + 1] = ddir[(j % 2) * 3 + 2] * r;
        float* last1 = pat + static_cast<std::ptrdiff_t>(npat) * 2;
        float* last2 = last1;
        npat++;
        for (int i = 1; i < nd - 1; i += 2) {
            // The next one on the right, and on the left.
            pat[npat * 2 + 0] = last1[0] * ca + last1[1] * sa;
            pat[npat * 2 + 1] = -last1[0] * sa + last1[1] * ca;
            pat[npat * 2 + 2] = last2[0] * ca - last2[1] * sa;
            pat[npat * 2 + 3] = last2[0] * sa + last2[1] * ca;
            last1 = pat + static_cast<std::ptrdiff_t>(npat) * 2;
            last2 = last1 + 2;
            npat += 2;
        }
        if ((nd & 1) == 0) {
            // The one opposite the first. (Detour writes it one place too far and samples
            // whatever the stack held in its stead; the crowd only ever uses odd counts.)
            pat[npat * 2 + 0] = last2[0] * ca - last2[1] * sa;
            pat[npat * 2 + 1] = last2[0] * sa + last2[1] * ca;
            npat++;
        }
    }
    return npat;
}

// Each round samples around the best of the last, at half the spread. Writes the best to
// nvel; returns the number of samples taken.
int VelocitySampler::refine(const float* pat, int npat, float vmax, const float* vel,
                            const float* dvel, float* nvel) const {
    const int depth = static_cast<int>(params_.adaptiveDepth);
    float cr = vmax * (1.0f - params_.velBias);
    float res[3];
    dtVset(res, dvel[0] * params_.velBias, 0, dvel[2] * params_.velBias);
    int ns = 0;
    const float reach = dtSqr(vmax + 0.001f);
    for (int k = 0; k < depth; ++k) {
        float minPenalty = FLT_MAX;
        float bvel[3];
        dtVset(bvel, 0, 0, 0);
        for (int i = 0; i < npat; ++i) {
            const float vx = res[0] + pat[i * 2 + 0] * cr;
            const float vz = res[2] + pat[i * 2 + 1] * cr;
            if (dtSqr(vx) + dtSqr(vz) > reach) continue;
            const float penalty = sample(vx, vz, vel, dvel, minPenalty);
            ns++;
            if (penalty < minPenalty) {
                minPenalty = penalty;
                dtVset(bvel, vx, 0, vz);
            }
        }
        dtVcopy(res, bvel);
        cr *= 0.5f;
    }
    dtVcopy(nvel, res);
    return ns;
}

int VelocitySampler::sampleAdaptive(const float* pos, float rad, float vmax, const float* vel,
                                    const float* dvel, float* nvel,
                                    const dtObstacleAvoidanceParams& params) {
    prepare(pos, rad, dvel);
    params_ = params;
    invHorizTime_ = 1.0f / params_.horizTime;
    invVmax_ = vmax > 0 ? 1.0f / vmax : FLT_MAX;
    dtVset(nvel, 0, 0, 0);

    const int nd = dtClamp(static_cast<int>(params_.adaptiveDivs), 1, DT_MAX_PATTERN_DIVS);
    const int nr = dtClamp(static_cast<int>(params_.adaptiveRings), 1, DT_MAX_PATTERN_RINGS);
    if (nd != patternDivs_) {
        const float da = (1.0f / static_cast<float>(nd)) * kPi * 2;
        patternDivs_ = nd;
        ca_ = cosf(da), sa_ = sinf(da);
        halfC_ = cosf(da * 0.5f), halfS_ = sinf(da * 0.5f);
    }
    float ddir[6];
    desiredDirections(dvel, ddir);
    float pat[(DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1) * 2];
    const int npat = buildPattern(ddir, nd, nr, pat);
    return refine(pat, npat, vmax, vel, dvel, nvel);
}

}  // namespace brawler
