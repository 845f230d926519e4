#pragma once
// Capsule against box in closed form. Every fighter stands on a box floor as a capsule, so this
// pair is the step's most common one; Bullet would run its general convex pipeline (GJK with
// support-vertex searches) for it. While the capsule's axis lies along one of the box's axes
// (an upright fighter on a floor, a wall or a crate turned about the vertical) the nearest
// points come straight from clamping; any other attitude goes to the algorithm Bullet had.
#include <btBulletCollisionCommon.h>

namespace brawler::physics {

// The nearest points of a capsule (segment a-b in the box's space, radius r) and a box of the
// given half extents centred on the origin, when the segment runs along one of the box's axes.
// normal points from the box to the capsule, onBox is the box's nearest surface point, and
// distance is negative by the depth when they overlap. False when the segment is not along an
// axis (or is a point), so the caller tests it another way.
struct CapsuleBoxNearest {
    btVector3 normal;
    btVector3 onBox;
    btScalar distance;
};
bool capsuleBoxNearest(const btVector3& a, const btVector3& b, btScalar r,
                       const btVector3& halfExtents, CapsuleBoxNearest& out);

// The same for a capsule and a box shape placed in the world.
bool capsuleBoxNearestWorld(const btCapsuleShape& capsule, const btTransform& capsulePose,
                            const btBoxShape& box, const btTransform& boxPose,
                            CapsuleBoxNearest& out);

// The same against a sphere, a box or a capsule that runs along the first capsule's axis;
// false for any other shape or attitude (and where the nearest points coincide, so no normal
// can be told).
bool capsuleNearestWorld(const btCapsuleShape& capsule, const btTransform& capsulePose,
                         const btCollisionShape& other, const btTransform& otherPose,
                         CapsuleBoxNearest& out);

// Where a capsule moved from `from` by `motion` first comes within a millimetre of the other
// shape, by conservative advancement on the nearest points above (as Bullet's own sweep does
// on GJK's). Known is false when the shape or an attitude on the way is not one of those above;
// otherwise hit tells whether the capsule reaches it, at fraction of the motion, with the
// normal and the point of the other shape there.
struct CapsuleSweep {
    bool known = false;
    bool hit = false;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
};
CapsuleSweep sweepCapsuleAgainst(const btCapsuleShape& capsule, const btTransform& from,
                                 const btVector3& motion, const btCollisionShape& other,
                                 const btTransform& otherPose);

// Puts the closed-form capsule-box algorithm into the dispatcher for both argument orders; the
// algorithm Bullet had for the pair stays the fallback. The create functions live in the
// returned holder, which must outlive the dispatcher's use of them.
class CapsuleBoxAlgorithms {
  public:
    explicit CapsuleBoxAlgorithms(btCollisionDispatcher& dispatcher);
    ~CapsuleBoxAlgorithms();
    CapsuleBoxAlgorithms(const CapsuleBoxAlgorithms&) = delete;
    CapsuleBoxAlgorithms& operator=(const CapsuleBoxAlgorithms&) = delete;

  private:
    struct Create;
    Create* capsuleFirst_;
    Create* boxFirst_;
};

}  // namespace brawler::physics
