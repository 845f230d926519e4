#pragma once
// Advances every enabled animator and clip player once a frame, in the animation step (after
// navigation and tweens). Components join in onEnable and leave in onDisable.
#include <cstddef>
#include <vector>

#include "platform/core/Service.h"

namespace brawler {

class World;
class Animator;
class ClipPlayer;

class AnimationService : public Service {
  public:
    explicit AnimationService(World&) {}
    int order() const override { return 300; }
    void advance(double frameTime) override;

    void add(Animator& a) { animators_.add(&a); }
    void remove(Animator& a) { animators_.remove(&a); }
    void add(ClipPlayer& p) { players_.add(&p); }
    void remove(ClipPlayer& p) { players_.remove(&p); }
    std::size_t animatorCount() const { return animators_.count(); }
    std::size_t clipPlayerCount() const { return players_.count(); }

  private:
    // Kept in the order they joined. Evaluating can switch objects on and off, which adds
    // and removes members mid-walk: removals leave a hole filled in afterwards, and members
    // that join wait for the next frame.
    template <class T>
    class Members {
      public:
        void add(T* t) { items_.push_back(t); }
        void remove(T* t) {
            for (auto& p : items_)
                if (p == t) {
                    p = nullptr;
                    holes_ = true;
                }
            if (!walking_) compact();
        }
        template <class F>
        void forEach(F f) {
            walking_ = true;
            const std::size_t n = items_.size();
            for (std::size_t i = 0; i < n; ++i)
                if (T* t = items_[i]) f(*t);
            walking_ = false;
            compact();
        }
        std::size_t count() const {
            std::size_t n = 0;
            for (T* t : items_) n += t != nullptr;
            return n;
        }

      private:
        void compact() {
            if (!holes_) return;
            std::erase(items_, nullptr);
            holes_ = false;
        }
        std::vector<T*> items_;
        bool walking_ = false;
        bool holes_ = false;
    };

    Members<Animator> animators_;
    Members<ClipPlayer> players_;
};

}  // namespace brawler
