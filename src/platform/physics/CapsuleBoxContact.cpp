/*
 * Works out capsule contacts and sweeps straight from the shapes' geometry, and plugs the box case
 * into Bullet's dispatcher. capsuleBoxNearest solves the pair in the box's space,
 * capsuleBoxNearestWorld wraps it with poses and margin, and capsuleNearestWorld picks a solver by
 * the other shape's type. sweepCapsuleAgainst asks that last one again after each advance. For
 * contacts, CapsuleBoxAlgorithms registers one Create per argument order, and each Create builds a
 * CapsuleBoxAlgorithm that fills a Bullet manifold. When a solver returns false, its out is not to
 * be read.
 */
#include "platform/physics/CapsuleBoxContact.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace brawler::physics {

namespace {

// How far from an axis a segment's direction may lean and still count as along it: the
// fighters' bodies keep their rotation frozen, so they are upright to the last bit.
constexpr btScalar kAlong = btScalar(1e-6);

}  // namespace

// With the segment along k, its other two coordinates are fixed, so one point stands for the whole
// segment and clamping it into the box gives the nearest pair. If that point is already inside,
// the shortest way out through a face is used instead. r is only subtracted at the end, so a
// caller may add further rounding to it.
bool capsuleBoxNearest(const btVector3& a, const btVector3& b, btScalar r,
                       const btVector3& halfExtents, CapsuleBoxNearest& out) {
    const btVector3 d = b - a;
    const btScalar len = d.length();
    if (len < btScalar(1e-6)) return false;
    int k = -1;
    // At most one axis can pass: a component this close to the full length leaves the others at
    // about 0.0014 of it or less. Segments running the negative way pass too, as the ends are
    // sorted below.
    for (int i = 0; i < 3; ++i)
        if (std::abs(d[i]) >= len * (btScalar(1) - kAlong)) k = i;
    if (k < 0) return false;
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const btVector3& e = halfExtents;
    // The segment's span along k; across it the two ends share (a[i], a[j]) to the last bit
    // or near enough: the mean stands for both.
    const btScalar lo = std::min(a[k], b[k]), hi = std::max(a[k], b[k]);
    btVector3 s;
    s[i] = (a[i] + b[i]) * btScalar(0.5);
    s[j] = (a[j] + b[j]) * btScalar(0.5);
    // The point of the segment nearest the box along k: the overlap's middle, or the near end.
    const btScalar oLo = std::max(lo, -e[k]), oHi = std::min(hi, e[k]);
    // With e[k] 0.5 and a segment from 0.98 to 1.98, oLo is 0.98 and oHi 0.5, so there is no
    // overlap and the end at 0.98 is taken. Above the middle of the face with r 0.5, the gap of
    // 0.48 then gives a distance of -0.02.
    s[k] = oLo <= oHi ? (oLo + oHi) * btScalar(0.5) : (hi < -e[k] ? hi : lo);
    btVector3 q;
    for (int c = 0; c < 3; ++c) q[c] = std::clamp(s[c], -e[c], e[c]);
    const btVector3 gap = s - q;
    const btScalar g = gap.length();
    // A shorter gap is too small to divide by, so a segment just touching the surface is handled
    // as inside and takes a face's normal.
    if (g > btScalar(1e-6)) {
        out.normal = gap / g;
        out.onBox = q;
        out.distance = g - r;
        return true;
    }
    // The segment reaches into the box: out through the face that is nearest, the whole
    // segment leaving along k.
    btScalar best = e[i] - std::abs(s[i]);
    // Sideways, the cost of leaving is the distance from s to the face. The later tests are
    // strict, so a tie keeps the earlier candidate.
    int axis = i;
    btScalar sign = s[i] < 0 ? -1 : 1;
    if (const btScalar dj = e[j] - std::abs(s[j]); dj < best) {
        best = dj;
        axis = j;
        sign = s[j] < 0 ? -1 : 1;
    }
    // Along k the whole segment must clear the face, so the cost is measured from its far end, not
    // from s. With e all 1, a segment from 0.7 to 1.7, s[i] 0.2 and s[j] 0, sideways costs 0.8 or
    // 1, up 0.3 and down 2.7: the normal is +k and the distance -0.3 - r.
    if (const btScalar up = e[k] - lo; up < best) {
        best = up;
        axis = k;
        sign = 1;
    }
    if (const btScalar down = hi + e[k]; down < best) {
        best = down;
        axis = k;
        sign = -1;
    }
    out.normal = btVector3(0, 0, 0);
    out.normal[axis] = sign;
    out.onBox = s;
    out.onBox[axis] = sign * e[axis];
    out.distance = -best - r;
    return true;
}

bool capsuleBoxNearestWorld(const btCapsuleShape& capsule, const btTransform& capsulePose,
                            const btBoxShape& box, const btTransform& boxPose,
                            CapsuleBoxNearest& out) {
    const int up = capsule.getUpAxis();
    // The half height reaches to the centres of the round caps; the caps themselves come in
    // through the radius.
    const btVector3 axis = capsulePose.getBasis().getColumn(up) * capsule.getHalfHeight();
    const btTransform toBox = boxPose.inverse();
    const btVector3 a = toBox(capsulePose.getOrigin() - axis);
    const btVector3 b = toBox(capsulePose.getOrigin() + axis);
    // Bullet's box is the box shrunk by its margin and rounded by it again: its edges and
    // corners are round, and sweeps over a step's edge meet it as Bullet would.
    const btScalar margin = box.getMargin();
    // A box of half extent 0.5 with margin 0.04 has a core of 0.46. Adding the margin to the
    // radius shortens the distance by it, and the point found on the core is moved out to 0.5
    // afterwards.
    if (!capsuleBoxNearest(a, b, capsule.getRadius() + margin, box.getHalfExtentsWithoutMargin(),
                           out))
        return false;
    // This has to come before the normal is turned, while both vectors are still in the box's
    // space.
    out.onBox += out.normal * margin;
    out.normal = boxPose.getBasis() * out.normal;
    out.onBox = boxPose(out.onBox);
    return true;
}

namespace {

// The nearest points of two segments that run the same way (a0-a1 and b0-b1 along a unit
// axis), then of the round shapes about them.
bool parallelNearest(const btVector3& a0, const btVector3& a1, btScalar ra, const btVector3& b0,
                     const btVector3& b1, btScalar rb, const btVector3& axis,
                     CapsuleBoxNearest& out) {
    // Each segment becomes an interval along the axis. Sorting the ends lets the two run opposite
    // ways, and a sphere is an interval of zero length.
    const btScalar aLo = std::min(a0.dot(axis), a1.dot(axis));
    const btScalar aHi = std::max(a0.dot(axis), a1.dot(axis));
    const btScalar bLo = std::min(b0.dot(axis), b1.dot(axis));
    const btScalar bHi = std::max(b0.dot(axis), b1.dot(axis));
    // Along the axis: the overlap's middle, or the facing ends.
    btScalar sa, sb;
    const btScalar lo = std::max(aLo, bLo), hi = std::min(aHi, bHi);
    if (lo <= hi) {
        sa = sb = (lo + hi) * btScalar(0.5);
    } else if (aHi < bLo) {
        // With a from 0 to 1 and b from 2 to 3, sa is 1 and sb is 2, so the gap has a part along
        // the axis as well as across it.
        sa = aHi;
        sb = bLo;
    } else {
        sa = aLo;
        sb = bHi;
    }
    // Taking out the axial part leaves each line's sideways offset, to which the chosen positions
    // are added back.
    const btVector3 aBase = a0 - axis * a0.dot(axis);
    const btVector3 bBase = b0 - axis * b0.dot(axis);
    const btVector3 pa = aBase + axis * sa, pb = bBase + axis * sb;
    const btVector3 gap = pa - pb;
    const btScalar g = gap.length();
    if (g < btScalar(1e-6)) return false;
    out.normal = gap / g;
    out.onBox = pb + out.normal * rb;
    out.distance = g - ra - rb;
    return true;
}

// Both vectors must be of unit length; the absolute value accepts opposite directions.
bool along(const btVector3& u, const btVector3& v) {
    return std::abs(u.dot(v)) >= btScalar(1) - kAlong;
}

}  // namespace

bool capsuleNearestWorld(const btCapsuleShape& capsule, const btTransform& capsulePose,
                         const btCollisionShape& other, const btTransform& otherPose,
                         CapsuleBoxNearest& out) {
    const btVector3 axis = capsulePose.getBasis().getColumn(capsule.getUpAxis());
    const btVector3 a0 = capsulePose.getOrigin() - axis * capsule.getHalfHeight();
    const btVector3 a1 = capsulePose.getOrigin() + axis * capsule.getHalfHeight();
    switch (other.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return capsuleBoxNearestWorld(capsule, capsulePose,
                                          static_cast<const btBoxShape&>(other), otherPose, out);
        case SPHERE_SHAPE_PROXYTYPE: {
            // The centre serves as both ends, so the sphere's own rotation plays no part.
            const btVector3& c = otherPose.getOrigin();
            return parallelNearest(a0, a1, capsule.getRadius(), c, c,
                                   static_cast<const btSphereShape&>(other).getRadius(), axis, out);
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& b = static_cast<const btCapsuleShape&>(other);
            const btVector3 bAxis = otherPose.getBasis().getColumn(b.getUpAxis());
            if (!along(axis, bAxis)) return false;
            const btVector3 b0 = otherPose.getOrigin() - bAxis * b.getHalfHeight();
            const btVector3 b1 = otherPose.getOrigin() + bAxis * b.getHalfHeight();
            return parallelNearest(a0, a1, capsule.getRadius(), b0, b1, b.getRadius(), axis, out);
        }
        default:
            return false;
    }
}

// Each advance covers the gap at the rate the motion closes it along the current normal. The
// handled shapes are convex, so the capsule cannot cross the plane between them sooner and no
// advance jumps past a contact. A motion of length 2 straight at a wall 1 away closes at 2, so t
// becomes 0.5. Only the origin moves; the rotation stays that of from.
CapsuleSweep sweepCapsuleAgainst(const btCapsuleShape& capsule, const btTransform& from,
                                 const btVector3& motion, const btCollisionShape& other,
                                 const btTransform& otherPose) {
    // Bullet's sweep stops this close, and gives up after this many advances.
    constexpr btScalar kClose = btScalar(0.001);
    constexpr int kMaxAdvances = 64;
    CapsuleSweep sweep;
    btTransform at = from;
    CapsuleBoxNearest n{};
    if (!capsuleNearestWorld(capsule, at, other, otherPose, n)) return sweep;
    sweep.known = true;
    btScalar t = 0, last = 0;
    // A capsule that starts within kClose, or overlapping, skips the loop and is a hit at fraction
    // 0 whichever way it moves.
    for (int i = 0; n.distance > kClose; ++i) {
        // Running out of advances counts as a miss, with known still true.
        if (i == kMaxAdvances) return sweep;
        // How fast the gap closes along the motion; nothing nearer when it does not close.
        const btScalar closing = -motion.dot(n.normal);
        if (closing <= SIMD_EPSILON) return sweep;
        t += n.distance / closing;
        // Past 1 the motion ends before contact. A t that no longer grows means the advance was
        // lost to rounding.
        if (t > 1 || t <= last) return sweep;
        last = t;
        at.setOrigin(from.getOrigin() + motion * t);
        if (!capsuleNearestWorld(capsule, at, other, otherPose, n)) {
            // Withdrawn so that the caller does not take a query that failed part way for a miss.
            sweep.known = false;
            return sweep;
        }
    }
    sweep.hit = true;
    sweep.fraction = t;
    sweep.normal = n.normal;
    sweep.point = n.onBox;
    return sweep;
}

namespace {

// Serves one pair of objects. It tries the closed form on each call and builds Bullet's algorithm
// only when first needed, keeping it from then on. Both write to the same manifold, so the
// contacts stay in one place when the attitude changes between them.
class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
  public:
    CapsuleBoxAlgorithm(btPersistentManifold* shared,
                        const btCollisionAlgorithmConstructionInfo& ci,
                        const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                        bool boxFirst, btCollisionAlgorithmCreateFunc* fallback)
        : btActivatingCollisionAlgorithm(ci, w0, w1),
          manifold_(shared),
          boxFirst_(boxFirst),
          fallbackCreate_(fallback) {
        const btCollisionObjectWrapper* cap = boxFirst ? w1 : w0;
        const btCollisionObjectWrapper* box = boxFirst ? w0 : w1;
        // A manifold handed in is only borrowed. Otherwise one is taken when the pair may collide;
        // if manifold_ stays null, processCollision does nothing.
        if (!manifold_ &&
            m_dispatcher->needsCollision(cap->getCollisionObject(), box->getCollisionObject())) {
            manifold_ =
                m_dispatcher->getNewManifold(cap->getCollisionObject(), box->getCollisionObject());
            ownManifold_ = true;
        }
    }

    ~CapsuleBoxAlgorithm() override {
        // The fallback holds our manifold, so it goes first. Its memory belongs to the dispatcher,
        // hence the destructor call by hand and no delete.
        if (fallback_) {
            fallback_->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(fallback_);
        }
        if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        if (!manifold_) return;
        const btCollisionObjectWrapper* cap = boxFirst_ ? w1 : w0;
        const btCollisionObjectWrapper* box = boxFirst_ ? w0 : w1;
        const auto* capsule = static_cast<const btCapsuleShape*>(cap->getCollisionShape());
        const auto* boxShape = static_cast<const btBoxShape*>(box->getCollisionShape());
        result->setPersistentManifold(manifold_);
        CapsuleBoxNearest n{};
        if (!capsuleBoxNearestWorld(*capsule, cap->getWorldTransform(), *boxShape,
                                    box->getWorldTransform(), n)) {
            // The wrappers go on in their original order, which is the order fallbackCreate_ was
            // looked up for.
            fallback(w0, w1)->processCollision(w0, w1, info, result);
            if (ownManifold_ && manifold_->getNumContacts()) result->refreshContactPoints();
            return;
        }
        const btScalar limit =
            manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
        // A point is also reported for a small positive gap, before the surfaces touch. If the
        // capsule is the second object, the normal is turned round and the point moved to the
        // capsule's surface: a floor top at 0.5 with distance -0.02 gives 0.48.
        if (n.distance < limit) {
            // The manifold's second object is the "B" of the point handed to it.
            if (manifold_->getBody1() == box->getCollisionObject())
                result->addContactPoint(n.normal, n.onBox, n.distance);
            else
                result->addContactPoint(-n.normal, n.onBox + n.normal * n.distance, n.distance);
        }
        // Refreshing drops points that have drifted apart; a borrowed manifold is left to its
        // owner.
        if (ownManifold_ && manifold_->getNumContacts()) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        // 1 means no impact before the end of the step.
        return btScalar(1);
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        // A borrowed manifold is left out, as it is not ours to report.
        if (manifold_ && ownManifold_) out.push_back(manifold_);
    }

  private:
    btCollisionAlgorithm* fallback(const btCollisionObjectWrapper* w0,
                                   const btCollisionObjectWrapper* w1) {
        if (!fallback_) {
            btCollisionAlgorithmConstructionInfo ci;
            ci.m_dispatcher1 = m_dispatcher;
            // Sharing the manifold keeps the fallback from needing one of its own.
            ci.m_manifold = manifold_;
            fallback_ = fallbackCreate_->CreateCollisionAlgorithm(ci, w0, w1);
        }
        return fallback_;
    }

    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
    bool boxFirst_;
    btCollisionAlgorithmCreateFunc* fallbackCreate_;
    btCollisionAlgorithm* fallback_ = nullptr;
};

}  // namespace

struct CapsuleBoxAlgorithms::Create : btCollisionAlgorithmCreateFunc {
    Create(bool boxFirst, btCollisionAlgorithmCreateFunc* fallback)
        : boxFirst(boxFirst), fallback(fallback) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        // The dispatcher later frees this memory itself, so the object is built in place there.
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
        return new (mem) CapsuleBoxAlgorithm(ci.m_manifold, ci, w0, w1, boxFirst, fallback);
    }
    bool boxFirst;
    btCollisionAlgorithmCreateFunc* fallback;
};

CapsuleBoxAlgorithms::CapsuleBoxAlgorithms(btCollisionDispatcher& dispatcher) {
    btCollisionConfiguration& config = *dispatcher.getCollisionConfiguration();
    // The fallbacks come from the configuration, not the dispatcher's table, so they cannot turn
    // out to be our own Create objects registered below.
    capsuleFirst_ = new Create(false, config.getCollisionAlgorithmCreateFunc(
                                          CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE));
    boxFirst_ = new Create(
        true, config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE));
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                           capsuleFirst_);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, boxFirst_);
}

CapsuleBoxAlgorithms::~CapsuleBoxAlgorithms() {
    // Only the two Create objects are owned here; the fallbacks they point to stay with the
    // configuration.
    delete capsuleFirst_;
    delete boxFirst_;
}

}  // namespace brawler::physics
