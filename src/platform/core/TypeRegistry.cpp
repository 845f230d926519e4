/*
 * Keeps the descriptions of registered types and uses them to read, write and remap values whose
 * C++ type is known here just as a void pointer. Records go through readRecord, writeRecord and
 * remapRecord, which walk the type's field list and call the functions stored with each field;
 * those functions do the work on the member itself. Readers return false with a message in err,
 * and outer levels put their field name in front of it. Registration has to come before any read
 * of that type, since an unregistered record type is an error.
 */
#include "platform/core/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace brawler {

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

// Json is an ordered object, so the output keeps the order in which fields were registered.
Json TypeInfo::dump(const void* self) const {
    Json out = Json::object();
    for (const auto& f : fields) {
        Json v;
        f.write(self, v);
        out[f.name] = std::move(v);
    }
    return out;
}

TypeRegistry& TypeRegistry::global() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::add(const std::string& name, std::type_index type) {
    // Adding the same C++ type again returns the first entry with its original name; the new name
    // is ignored and not indexed.
    if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    // The TypeInfo lives on the heap, so this pointer and the returned reference stay good when
    // types_ grows.
    TypeInfo* raw = info.get();
    types_.push_back(std::move(info));
    byName_[name] = raw;
    byType_[type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::of(const Component& c) const {
    return find(typeid(c));
}

// Gives the types in the order they were added, which the two hash maps could not.
std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

// ---- codec helpers ----

std::string describeJsonType(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// The length must match n exactly. Elements are written as they are checked, so a bad third
// element leaves the first two already stored in out; use out after a true result.
bool readFloats(const Json& j, float* out, int n, std::string& err) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        err = "expected an array of " + std::to_string(n) + " numbers, got " + describeJsonType(j);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            err = "expected an array of " + std::to_string(n) + " numbers";
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

Json writeFloats(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(roundForDump(v[i]));
    return a;
}

// Null is a valid reference and succeeds with out null, so callers must test the return value and
// not out. A string that resolves to nothing is a failure.
bool readObjectRef(const Json& j, SceneObject*& out, ReadContext& ctx, std::string& err) {
    out = nullptr;
    if (j.is_null()) return true;
    if (!j.is_string()) {
        err = "expected a reference (\"#id\" or \"template:NAME\"), got " + describeJsonType(j);
        return false;
    }
    const std::string s = j.get<std::string>();
    if (s.starts_with("#")) {
        // The id goes to the lookup without its mark: "#door" asks for "door". With no lookup set,
        // out stays null and the reference counts as missing.
        if (ctx.objectById) out = ctx.objectById(std::string_view(s).substr(1));
        if (!out) err = "missing reference " + s;
        return out != nullptr;
    }
    if (s.starts_with("template:")) {
        // The prefix "template:" is 9 characters, so "template:Coin" asks for "Coin". The lookup
        // itself fills err when it fails.
        if (ctx.templateByName)
            out = ctx.templateByName(std::string_view(s).substr(9), err);
        else
            err = "templates cannot be referenced here";
        return out != nullptr;
    }
    err = "expected a reference (\"#id\" or \"template:NAME\"), got \"" + s + "\"";
    return false;
}

Json writeObjectRef(const SceneObject* o) {
    return o ? Json(o->path()) : Json(nullptr);
}

const TypeInfo* recordType(std::type_index type) {
    return TypeRegistry::global().find(type);
}

// Members not named in the JSON keep the values they had, which is how defaults survive. Unknown
// keys are errors, so a misspelt field name is reported. Reading stops at the first failure, with
// the fields before it already changed.
bool readRecord(const TypeInfo* t, const Json& j, void* self, ReadContext& ctx, std::string& err) {
    if (!t) return err = "record type is not registered", false;
    if (!j.is_object()) return err = "expected an object, got " + describeJsonType(j), false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = t->field(it.key());
        if (!f) return err = "unknown field \"" + it.key() + "\" of " + t->name, false;
        if (!f->read(self, it.value(), ctx, err)) {
            // Nested records build up a path: an error in field "x" of a record held in field "a"
            // reads "a: x: ...".
            err = it.key() + ": " + err;
            return false;
        }
    }
    return true;
}

Json writeRecord(const TypeInfo* t, const void* self) {
    return t ? t->dump(self) : Json(nullptr);
}

void remapRecord(const TypeInfo* t, void* self, const RefRemap& m) {
    if (!t) return;
    for (const auto& f : t->fields) f.remap(self, m);
}

}  // namespace brawler
