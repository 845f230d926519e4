/*
 * Puts a material on the skinned meshes of fighters and gathers the skinned meshes of tagged
 * objects into a catalogue record. Both wear functions end in wearTree, which takes at most one
 * mesh per object from skinnedMesh and then goes down through the children.
 */
#include "economy/ItemSkin.h"

#include <typeinfo>

#include "common/Names.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"
#include "platform/render/MeshRenderer.h"

namespace brawler {

namespace {

// The first skinned renderer wins; one of a derived class is passed over, and null means the
// object has none.
MeshRenderer* skinnedMesh(const SceneObject& o) {
    for (const auto& c : o.components())
        // An exact type test: cheaper than a cast, and the walk runs every arena frame.
        if (const Component& comp = *c; typeid(comp) == typeid(MeshRenderer)) {
            auto* m = static_cast<MeshRenderer*>(c.get());
            if (m->skinned) return m;
        }
    return nullptr;
}

void wearTree(const SceneObject& o, const AssetRef<Material>& material) {
    // Comparing pointers first means a repeated walk writes nothing to a mesh that already wears
    // the material.
    if (MeshRenderer* m = skinnedMesh(o); m && m->material.ptr != material.ptr)
        m->material = material;
    for (const SceneObject* ch : o.children()) wearTree(*ch, material);
}

}  // namespace

void wearOnPlayers(const Scene& scene, const AssetRef<Material>& material) {
    for (SceneObject* o : scene.findAllWithTag(names::kTagPlayer)) wearTree(*o, material);
}

void wearSkin(const SceneObject& fighter, const AssetRef<Material>& material) {
    wearTree(fighter, material);
}

void ItemSkin::UpdateBodyFromTag(const Scene& scene) {
    // Emptied first, so a second call does not list the same meshes twice.
    Body.clear();
    for (SceneObject* o : scene.findAllWithTag(names::kTagSkin))
        if (MeshRenderer* m = skinnedMesh(*o)) Body.emplace_back(m);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_RECORD(ItemSkin, "ItemSkin") {
    t.field("id", &ItemSkin::id);
    t.field("name", &ItemSkin::name);
    t.field("price", &ItemSkin::price);
    t.field("icon", &ItemSkin::icon);
    t.field("Barang3D", &ItemSkin::Barang3D);
    t.field("Body", &ItemSkin::Body);
    t.field("isItemBought", &ItemSkin::isItemBought);
}
