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
