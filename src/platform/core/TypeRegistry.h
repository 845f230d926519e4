#pragma once
// The type registry: each component and record type registers its fields (name, member,
// default from its initialiser) and its bindable operations once. Files are read, copies made
// and state dumped from this one description, so a new field needs no extra code anywhere.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace brawler {

class Component;
class SceneObject;
using Json = nlohmann::ordered_json;

// What a file being read can refer to.
struct ReadContext {
    std::function<SceneObject*(std::string_view id)> objectById;  // "#id"
    std::function<SceneObject*(std::string_view name, std::string& err)>
        templateByName;  // "template:NAME"
    // "clip:NAME", "sound:NAME", ...: the loaded asset, or null with err set.
    std::function<std::shared_ptr<const void>(std::string_view kind, std::string_view name,
                                              std::string& err)>
        asset;
};

// Maps references inside a copied tree onto the copy.
struct RefRemap {
    std::function<SceneObject*(SceneObject*)> object;
    std::function<Component*(Component*)> component;
};

struct FieldInfo {
    std::string name;
    std::function<bool(void* self, const Json& j, ReadContext& ctx, std::string& err)> read;
    std::function<void(const void* self, Json& out)> write;
    std::function<void(void* dst, const void* src)> copy;
    std::function<void(void* self, const RefRemap& remap)> remap;
};

struct OpInfo {
    std::string name;
    std::string argType;  // "" for none, else "bool", "int", "float", "string", ...
    std::function<bool(const Json& arg, std::string& err)> checkArg;
    std::function<void(Component& self, const Json& arg)> call;
    // Set only for the operations that other members of a room may call (remote calls): checks
    // a call's list of arguments as it came from the network (count, type, range). Empty: the
    // operation is never run by a message from another member.
    std::function<bool(const Json& args, std::string& err)> checkRemoteArgs;
    bool remote() const { return static_cast<bool>(checkRemoteArgs); }
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isComponent = false;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::shared_ptr<void>()> createRecord;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
    Json dump(const void* self) const;
};

class TypeRegistry {
  public:
    static TypeRegistry& global();
    TypeInfo& add(const std::string& name, std::type_index type);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    const TypeInfo* of(const Component& c) const;
    std::vector<const TypeInfo*> all() const;

  private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace brawler
