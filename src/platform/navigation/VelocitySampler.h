#pragma once
// Picks a crowd agent's next velocity the way Detour's adaptive obstacle avoidance does
// (dtObstacleAvoidanceQuery::sampleVelocityAdaptive), to the same result, with what stays the
// same from one sample to the next worked out once per agent: where each neighbour and wall
// lies from the agent, and the sampling pattern's turns.
#include <DetourObstacleAvoidance.h>

namespace brawler {

class VelocitySampler {
  public:
    static constexpr int kMaxCircles = 6;
    static constexpr int kMaxSegments = 8;

    void reset() { ncircles_ = nsegments_ = 0; }
    // Further ones past the limits are left out, as Detour does.
    void addCircle(const float* pos, float rad, const float* vel, const float* dvel);
    void addSegment(const float* p, const float* q);
    // Writes the chosen velocity to nvel; returns the number of samples taken.
    int sampleAdaptive(const float* pos, float rad, float vmax, const float* vel, const float* dvel,
                       float* nvel, const dtObstacleAvoidanceParams& params);

  private:
    struct Circle {
        float p[3], vel[3], dvel[3], rad;
        float dp[3], np[3];  // side selection
        float sx, sz, c;     // from the agent, and that distance squared less the reach squared
    };
    struct Segment {
        float p[3], q[3];
        bool touch;
        float vx, vz;  // q - p
        float wx, wz;  // agent - p
        float t;       // where along the segment the agent's ray would cross, before scaling
        float nx, nz;  // its normal, for a segment the agent touches
    };

    void prepare(const float* pos, float rad, const float* dvel);
    float sample(float vx, float vz, const float* vel, const float* dvel, float minPenalty) const;
    bool sweepCircles(const float* vcand, const float* vel, float tThreshold, float& tmin,
                      float& side, int& nside) const;
    bool sweepSegments(const float* vcand, float tThreshold, float& tmin) const;
    void desiredDirections(const float* dvel, float* ddir) const;
    int buildPattern(const float* ddir, int nd, int nr, float* pat) const;
    int refine(const float* pat, int npat, float vmax, const float* vel, const float* dvel,
               float* nvel) const;

    Circle circles_[kMaxCircles];
    Segment segments_[kMaxSegments];
    int ncircles_ = 0, nsegments_ = 0;
    dtObstacleAvoidanceParams params_{};
    float invHorizTime_ = 0.0f, invVmax_ = 0.0f;
    // Turns of the last pattern, kept while the division count stays the same.
    int patternDivs_ = 0;
    float ca_ = 0.0f, sa_ = 0.0f, halfC_ = 0.0f, halfS_ = 0.0f;
};

}  // namespace brawler
