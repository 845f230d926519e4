/*
 * Keeps a room's seats, its host and the cached creations of its objects. A seat can outlive its
 * connection: with a negative peer it is held until heldUntil, when rejoinSeat no longer grants it
 * and expireHeld drops it. Removing a seat changes neither host_ nor the objects, so electHost and
 * removeObjectsOf are separate steps for the caller.
 */
#include "platform/net/Room.h"

#include <algorithm>

#include "platform/net/Wire.h"

namespace brawler::net {

bool Room::joinable(const std::string& version) const {
    return settings_.open && settings_.visible && !full() && version == version_;
}

Seat* Room::addSeat(std::string nickname, int peer, const RejoinToken& token) {
    // Seats stay sorted by number, so the walk stops at the first gap: with 1, 2 and 4 taken, the
    // newcomer gets 3, before 4.
    int number = 1;
    auto it = seats_.begin();
    for (; it != seats_.end() && it->member == number; ++it) ++number;
    if (number > kMaxMemberNumber) return nullptr;
    it = seats_.insert(it, Seat{number, std::move(nickname), peer, token, 0.0});
    if (host_ == 0) host_ = number;
    return &*it;
}

Seat* Room::seat(int member) {
    for (Seat& s : seats_)
        if (s.member == member) return &s;
    return nullptr;
}

Seat* Room::rejoinSeat(int member, const RejoinToken& token, double now) {
    Seat* s = seat(member);
    if (!s || !sameToken(s->token, token)) return nullptr;
    // A seat whose peer is still set passes whatever the time.
    return s->peer >= 0 || now <= s->heldUntil ? s : nullptr;
}

void Room::removeSeat(int member) {
    std::erase_if(seats_, [member](const Seat& s) { return s.member == member; });
}

int Room::connectedCount() const {
    return static_cast<int>(
        std::count_if(seats_.begin(), seats_.end(), [](const Seat& s) { return s.peer >= 0; }));
}

std::vector<int> Room::expireHeld(double now) {
    // Collected first, since removeSeat erases from the list being walked.
    std::vector<int> gone;
    for (const Seat& s : seats_)
        if (s.peer < 0 && now > s.heldUntil) gone.push_back(s.member);
    for (int m : gone) removeSeat(m);
    return gone;
}

// Passes the role to the lowest connected number; with nobody connected, host_ becomes 0 and the
// result is false.
bool Room::electHost() {
    const Seat* current = seat(host_);
    if (current && current->peer >= 0) return false;
    int next = 0;
    for (const Seat& s : seats_)
        if (s.peer >= 0) {
            next = s.member;
            break;
        }
    const bool changed = next != host_;
    host_ = next;
    return changed && next != 0;
}

RoomObject* Room::object(int viewId) {
    for (RoomObject& o : objects_)
        if (o.viewId == viewId) return &o;
    return nullptr;
}

bool Room::addObject(RoomObject o) {
    if (object(o.viewId)) return false;
    // Counted before the move, which may empty o.create.
    cacheBytes_ += o.create.size();
    objects_.push_back(std::move(o));
    return true;
}

void Room::removeObject(int viewId) {
    removeObjectsIf([viewId](const RoomObject& o) { return o.viewId == viewId; });
}

void Room::removeObjectsOf(int member) {
    removeObjectsIf([member](const RoomObject& o) { return o.owner == member; });
}

void Room::clearObjects() {
    objects_.clear();
    cacheBytes_ = 0;
}

std::size_t Room::cacheBytesOf(int member) const {
    std::size_t n = 0;
    for (const RoomObject& o : objects_)
        if (o.owner == member) n += o.create.size();
    return n;
}

template <class Pred>
void Room::removeObjectsIf(Pred which) {
    std::erase_if(objects_, [&](const RoomObject& o) {
        if (!which(o)) return false;
        // Keeps cacheBytes_ equal to the sum of the create sizes left.
        cacheBytes_ -= o.create.size();
        return true;
    });
}

}  // namespace brawler::net
