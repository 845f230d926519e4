/*
 * Turns parsed scene and template files into dormant objects in two passes. The first walks the
 * nodes, making objects and components and noting their field values; the second reads those
 * values, when every id in the file is known. For a scene, the registered sections are applied
 * last, to finished objects. Template copies come from the AssetStore, which calls back into
 * buildFile() for a template not loaded yet. The first error ends the work and is the one
 * reported.
 */
#include "platform/data/SceneLoader.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/FieldCodec.h"
#include "platform/core/JsonText.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneSections.h"

namespace brawler {

namespace {

// A key outside these sets is an error, so a misspelt one is noticed instead of being dropped.
// "comment" is accepted but not read, which leaves room for notes in the data.
const std::set<std::string, std::less<>> kNodeKeys = {
    "id",    "name",  "tag",      "layer", "active",     "position", "rotation",
    "euler", "scale", "template", "set",   "components", "children", "comment"};
const std::set<std::string, std::less<>> kComponentKeys = {"type", "enabled", "fields", "comment"};

// A set of field values waiting for the second pass. Both pointers are borrowed: the component
// belongs to its object and the JSON to the parsed document, so the document must stay alive and
// unchanged until fields() has run.
struct PendingFields {
    Component* component;
    const Json* fields;
    std::string path;
};

// Builds one file. Call node() for each root, then fields() once if all of them succeeded; after a
// failure take the message from error() and call discard(). Ids live in the builder, so the same
// id may be used in a scene and in a template it copies without a clash.
class FileBuilder {
  public:
    FileBuilder(Scene& scene, AssetStore& assets, const std::string& file)
        : scene_(scene), assets_(assets), file_(file) {}

    // Makes the object for one node, then its children by recursion, and returns null as soon as
    // any part fails. The path grows on the way down, so a message can point at
    // "$.objects[0].children[1]".
    SceneObject* node(const Json& n, SceneObject* parent, const std::string& path) {
        if (!n.is_object())
            return fail(path, "expected an object node, got " + describeJsonType(n));
        for (auto it = n.begin(); it != n.end(); ++it)
            if (!kNodeKeys.contains(it.key()))
                return fail(path, "unknown field \"" + it.key() + "\"");
        SceneObject* o = makeObject(n, parent, path);
        if (!o) return nullptr;
        // Noted before the steps that can still fail, so discard() can find the object.
        made_.push_back(o);
        if (!placement(n, *o, path)) return nullptr;
        if (n.contains("components") && !components(n["components"], *o, path + ".components"))
            return nullptr;
        // Comes after the node's own components, so "set" can reach those too and its values are
        // read later and win. It comes before "children", so a child path finds only what the
        // template brought along, not children listed in this node.
        if (n.contains("set") && !overrides(n["set"], *o, path + ".set")) return nullptr;
        if (n.contains("children")) {
            const Json& ch = n["children"];
            if (!ch.is_array()) return fail(path + ".children", "expected an array");
            for (std::size_t i = 0; i < ch.size(); ++i)
                if (!node(ch[i], o, path + ".children[" + std::to_string(i) + "]")) return nullptr;
        }
        return o;
    }

    // Second pass: every object exists, so references resolve.
    bool fields() {
        // The store supplies templates and assets; ids are added here. As ids_ is complete by now,
        // a field may name an object that stands later in the file.
        ReadContext ctx = assets_.readContext();
        ctx.objectById = [this](std::string_view id) -> SceneObject* {
            auto it = ids_.find(id);
            return it == ids_.end() ? nullptr : it->second;
        };
        for (const PendingFields& p : pending_) {
            // Not checked for null: components() and overrides() queue only components whose type
            // they found in the registry.
            const TypeInfo* t = TypeRegistry::global().of(*p.component);
            if (!p.fields->is_object()) return failB(p.path, "expected an object of fields");
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                const FieldInfo* f = t->field(it.key());
                if (!f)
                    return failB(p.path + "." + it.key(),
                                 "unknown field \"" + it.key() + "\" of " + t->name);
                std::string err;
                if (!f->read(p.component, it.value(), ctx, err))
                    return failB(p.path + "." + it.key(), err);
            }
        }
        return true;
    }

    // Takes back what the builder made. Only objects without a parent are removed by hand, as the
    // others hang below one; the sweep then follows at once instead of being left for later.
    void discard() {
        for (SceneObject* o : made_)
            if (!o->parent()) scene_.remove(*o);
        scene_.sweep();
    }

    const std::string& error() const { return error_; }

  private:
    // Makes a copy of a template, or a plain object called "Object" when none is named. The
    // template is fetched through the store, which may load it first and so run another builder
    // before this one goes on.
    SceneObject* makeObject(const Json& n, SceneObject* parent, const std::string& path) {
        SceneObject* o = nullptr;
        if (n.contains("template")) {
            if (!n["template"].is_string())
                return fail(path + ".template", "expected a template name");
            std::string err;
            SceneObject* t = assets_.templateObject(n["template"].get<std::string>(), err);
            if (!t) return fail(path + ".template", err);
            o = &scene_.instantiateDormant(*t, parent);
        } else {
            if (n.contains("set"))
                return fail(path + ".set", "\"set\" is only for template copies");
            o = &scene_.createDormant("Object", parent);
        }
        if (n.contains("id")) {
            if (!n["id"].is_string()) return fail(path + ".id", "expected a string");
            const std::string id = n["id"].get<std::string>();
            // emplace() does not replace an entry, so a second use of an id is caught here and the
            // first object keeps it.
            if (!ids_.emplace(id, o).second)
                return fail(path + ".id", "duplicate id \"" + id + "\"");
        }
        return o;
    }

    // Applies the keys that are present and leaves the rest alone, so a template copy keeps its
    // own name, tag, layer and transform unless the node gives new ones. Positions, rotations and
    // scales are local to the parent.
    bool placement(const Json& n, SceneObject& o, const std::string& path) {
        std::string err;
        // An empty context is enough, as vectors and quaternions refer to no object or asset.
        ReadContext none;
        auto str = [&](const char* key, auto setter) {
            if (!n.contains(key)) return true;
            if (!n[key].is_string()) return failB(path + "." + key, "expected a string");
            setter(n[key].get<std::string>());
            return true;
        };
        if (!str("name", [&](std::string s) { o.setName(std::move(s)); })) return false;
        if (!str("tag", [&](std::string s) { o.setTag(std::move(s)); })) return false;
        if (n.contains("layer")) {
            // The type is tested first, so 3.0 is refused as well as "3"; 0 and 31 are the
            // outermost layers accepted.
            if (!n["layer"].is_number_integer() || n["layer"].get<int>() < 0 ||
                n["layer"].get<int>() > 31)
                return failB(path + ".layer", "expected a layer number 0-31");
            o.setLayer(n["layer"].get<int>());
        }
        if (n.contains("active")) {
            if (!n["active"].is_boolean()) return failB(path + ".active", "expected a boolean");
            o.setActive(n["active"].get<bool>());
        }
        Vec3 v;
        Quat q;
        if (n.contains("position")) {
            if (!FieldCodec<Vec3>::read(n["position"], v, none, err))
                return failB(path + ".position", err);
            o.transform().setLocalPosition(v);
        }
        if (n.contains("rotation")) {
            if (!FieldCodec<Quat>::read(n["rotation"], q, none, err))
                return failB(path + ".rotation", err);
            o.transform().setLocalRotation(q);
        }
        // Runs after "rotation", so when a node has both, the Euler angles win.
        if (n.contains("euler")) {
            if (!FieldCodec<Vec3>::read(n["euler"], v, none, err))
                return failB(path + ".euler", err);
            o.transform().setLocalEulerAngles(v);
        }
        if (n.contains("scale")) {
            if (!FieldCodec<Vec3>::read(n["scale"], v, none, err))
                return failB(path + ".scale", err);
            o.transform().setLocalScale(v);
        }
        return true;
    }

    // Adds the listed components in file order, but only queues their fields, since these may
    // refer to objects not made yet.
    bool components(const Json& list, SceneObject& o, const std::string& path) {
        if (!list.is_array()) return failB(path, "expected an array of components");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = path + "[" + std::to_string(i) + "]";
            const Json& c = list[i];
            if (!c.is_object()) return failB(at, "expected a component object");
            for (auto it = c.begin(); it != c.end(); ++it)
                if (!kComponentKeys.contains(it.key()))
                    return failB(at, "unknown field \"" + it.key() + "\"");
            if (!c.contains("type") || !c["type"].is_string())
                return failB(at + ".type", "expected a component type name");
            const std::string type = c["type"].get<std::string>();
            const TypeInfo* t = TypeRegistry::global().find(type);
            if (!t || !t->isComponent)
                return failB(at + ".type", "unknown component \"" + type + "\"");
            std::unique_ptr<Component> comp = t->createComponent();
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean()) return failB(at + ".enabled", "expected a boolean");
                // Set before the component is added, so it joins the object already in the state
                // the file asks for.
                comp->setEnabled(c["enabled"].get<bool>());
            }
            Component& ref = o.addComponent(std::move(comp));
            if (c.contains("fields")) pending_.push_back({&ref, &c["fields"], at + ".fields"});
        }
        return true;
    }

    // Queues new field values for components the copy already has; it adds none. Fields not named
    // keep the template's values.
    bool overrides(const Json& set, SceneObject& o, const std::string& path) {
        if (!set.is_object()) return failB(path, "expected an object of component types");
        for (auto it = set.begin(); it != set.end(); ++it) {
            const std::string at = path + "." + it.key();
            // "Type" for the copy's own component, "Child/Path:Type" for a descendant's.
            const std::string& key = it.key();
            // Splits at the last colon: "Hand/Glove:Hitbox" gives the child path "Hand/Glove" and
            // the type "Hitbox", and a child name may itself contain a colon. Without a colon the
            // whole key is the type, looked up on the copy itself.
            const auto colon = key.rfind(':');
            SceneObject* target = &o;
            std::string type = key;
            if (colon != std::string::npos) {
                target = o.findChild(std::string_view(key).substr(0, colon));
                type = key.substr(colon + 1);
                if (!target)
                    return failB(at, "the copy has no child \"" + key.substr(0, colon) + "\"");
            }
            Component* c = nullptr;
            // Takes the first component of the type; further ones of the same type cannot be
            // reached through "set".
            for (const auto& comp : target->components()) {
                const TypeInfo* t = TypeRegistry::global().of(*comp);
                if (t && t->name == type) {
                    c = comp.get();
                    break;
                }
            }
            if (!c) return failB(at, "the copy has no component \"" + type + "\"");
            pending_.push_back({c, &it.value(), at});
        }
        return true;
    }

    // Keeps the first message only, as that is the closest to the cause. It returns null so that
    // callers can fail in one statement; failB() turns that into false for the methods that return
    // bool.
    SceneObject* fail(const std::string& path, const std::string& what) {
        if (error_.empty()) error_ = escapeControl(file_ + ": " + path + ": " + what);
        return nullptr;
    }
    bool failB(const std::string& path, const std::string& what) {
        return fail(path, what) != nullptr;
    }

    Scene& scene_;
    AssetStore& assets_;
    std::string file_;
    std::string error_;
    std::map<std::string, SceneObject*, std::less<>> ids_;
    std::vector<PendingFields> pending_;
    std::vector<SceneObject*> made_;
};

}  // namespace

bool SceneLoader::parseFile(const std::string& path, Json& out, std::string& error) {
    return loadJsonFile(path, out, error);
}

SceneObject* SceneLoader::buildFile(Scene& scene, AssetStore& assets, const Json& doc,
                                    bool isTemplate, const std::string& file, std::string& error) {
    FileBuilder b(scene, assets, file);
    SceneObject* first = nullptr;
    bool ok = true;
    if (isTemplate) {
        first = b.node(doc, nullptr, "$");
        ok = first != nullptr;
    } else {
        if (!doc.is_object()) {
            error = file + ": $: expected an object with \"objects\"";
            return nullptr;
        }
        // Looks at every top-level key before any object is made, so the early returns here have
        // nothing to discard.
        for (auto it = doc.begin(); it != doc.end() && ok; ++it) {
            if (it.key() == "objects" || it.key() == "comment") continue;
            if (!findSceneSection(it.key())) {
                error = escapeControl(file + ": $." + it.key() + ": unknown field \"" + it.key() +
                                      "\"");
                return nullptr;
            }
        }
        if (!doc.contains("objects") || !doc["objects"].is_array()) {
            error = file + ": $.objects: expected an array of objects";
            return nullptr;
        }
        const Json& objs = doc["objects"];
        for (std::size_t i = 0; i < objs.size() && ok; ++i) {
            SceneObject* o = b.node(objs[i], nullptr, "$.objects[" + std::to_string(i) + "]");
            // The first root is what the caller gets back. With an empty "objects" array it stays
            // null although nothing failed.
            if (!first) first = o;
            ok = o != nullptr;
        }
    }
    // Fields are read only when all nodes were built, since an id could otherwise be missing just
    // because its node came after the failure.
    ok = ok && b.fields();
    if (ok && !isTemplate) {
        for (auto it = doc.begin(); it != doc.end() && ok; ++it) {
            const SceneSection* s = findSceneSection(it.key());
            // The keys were checked above, so the ones without a section are "objects" and
            // "comment".
            if (!s) continue;
            std::string err;
            if (!s->apply(scene, it.value(), err)) {
                // A section reports through its own string, not through the builder, so the file
                // and key are put in front here.
                error = escapeControl(file + ": $." + it.key() + ": " + err);
                b.discard();
                return nullptr;
            }
        }
    }
    if (!ok) {
        error = b.error();
        b.discard();
        return nullptr;
    }
    return first;
}

// Loads scenes/NAME.json from the store's data folder into a new scene. On failure the scene is
// dropped with all that was built in it, and null is returned with error set.
std::unique_ptr<Scene> SceneLoader::build(World& world, const std::string& name,
                                          std::string& error) {
    AssetStore& assets = world.service<AssetStore>();
    const std::string path = assets.root() + "/scenes/" + name + ".json";
    Json doc;
    if (!parseFile(path, doc, error)) return nullptr;
    auto scene = std::make_unique<Scene>(world, name);
    std::string err;
    // Success is judged by err and not by the returned object, because a scene with no objects
    // gives null without an error.
    buildFile(*scene, assets, doc, false, path, err);
    if (!err.empty()) {
        error = err;
        return nullptr;
    }
    return scene;
}

}  // namespace brawler
