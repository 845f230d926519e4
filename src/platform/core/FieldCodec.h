/*
 * Converts a registered field between JSON and its C++ value through a FieldCodec specialization
 * picked at compile time from the field's type. read() fills the value or returns false with err
 * set, write() produces the dump form, and remap() redirects references after a copy. Lists and
 * optionals delegate to their element's codec, so nested types work and errors gain an index on
 * the way out. Records go back through their registered type information instead.
 */
#pragma once
// How each field type is read from a file, written to a dump, and re-pointed in a copy.
// Include this (through Register.h) only in .cpp files that register types.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

namespace brawler {

// Dumps round floats to four decimals so traces stay readable and stable.
inline double roundForDump(double v) {
    // JSON has no infinity or NaN, so those dump as 0. Otherwise 1.23456 becomes 12345.6, rounds
    // to 12346 and comes out as 1.2346.
    if (!std::isfinite(v)) return 0.0;
    const double r = std::round(v * 10000.0) / 10000.0;
    // A tiny negative such as -0.00001 rounds to -0.0, which equals 0.0 and is replaced by the
    // positive zero.
    return r == 0.0 ? 0.0 : r;  // no "-0.0"
}

std::string describeJsonType(const Json& j);

// The second parameter is the slot for enable_if, which lets one specialization cover a whole
// family of types, such as all enums. Conditions must stay mutually exclusive, or a type matching
// two of them is ambiguous.
template <class T, class = void>
struct FieldCodec;  // unsupported field types fail to compile here

// Whether a JSON integer is within T's range (a value beyond it is an error, never truncated).
template <class T>
bool integerFits(const Json& j) {
    // The caller must already know that j is an integer. Unsigned JSON values are compared as
    // 64-bit unsigned, so one above the int64 range is not misread as negative; for an 8-bit
    // unsigned T, 300 fails against 255.
    if (j.is_number_unsigned())
        return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    const auto v = j.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>)
        return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
    else
        return v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<T>::max();
}

template <class T>
std::string integerRangeError(const Json& j) {
    // to_string promotes 8-bit types to int, so their limits print as numbers: "from 0 to 255, got
    // 300".
    return "expected an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
           std::to_string(std::numeric_limits<T>::max()) + ", got " + j.dump();
}

// Lists in data files are short; a longer one is a broken file, not a reason to allocate.
constexpr std::size_t kMaxListLength = 4096;

// Supplies the do-nothing remap() for values that hold no references. Codecs for references, and
// for types that may contain them, define their own instead of inheriting this.
template <class T>
struct FieldCodecBase {
    static void remap(T&, const RefRemap&) {}
};

template <>
struct FieldCodec<bool> : FieldCodecBase<bool> {
    static bool read(const Json& j, bool& v, ReadContext&, std::string& err) {
        // The comma operator sets err and then yields false, an idiom repeated through these
        // codecs. The test is strict: a JSON 0 or 1 is refused.
        if (!j.is_boolean()) return err = "expected a boolean, got " + describeJsonType(j), false;
        v = j.get<bool>();
        return true;
    }
    static Json write(const bool& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
    : FieldCodecBase<T> {
    static bool read(const Json& j, T& v, ReadContext&, std::string& err) {
        if (!j.is_number_integer())
            return err = "expected an integer, got " + describeJsonType(j), false;
        // The range is checked before the conversion, because get<T>() itself would silently
        // narrow. On either error v keeps its old value.
        if (!integerFits<T>(j)) return err = integerRangeError<T>(j), false;
        v = j.get<T>();
        return true;
    }
    static Json write(const T& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> : FieldCodecBase<T> {
    static bool read(const Json& j, T& v, ReadContext&, std::string& err) {
        // Integers count as numbers here, so a file may say 3 for 3.0.
        if (!j.is_number()) return err = "expected a number, got " + describeJsonType(j), false;
        v = j.get<T>();
        return true;
    }
    static Json write(const T& v) { return roundForDump(v); }
};

// Enums travel as their numeric value, so renumbering enumerators changes what existing files
// mean. The range checked is that of int, not the enum's list of names.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> : FieldCodecBase<T> {
    static bool read(const Json& j, T& v, ReadContext&, std::string& err) {
        if (!j.is_number_integer())
            return err = "expected an integer, got " + describeJsonType(j), false;
        if (!integerFits<int>(j)) return err = integerRangeError<int>(j), false;
        v = static_cast<T>(j.get<int>());
        return true;
    }
    static Json write(const T& v) { return static_cast<int>(v); }
};

template <>
struct FieldCodec<std::string> : FieldCodecBase<std::string> {
    static bool read(const Json& j, std::string& v, ReadContext&, std::string& err) {
        if (!j.is_string()) return err = "expected a string, got " + describeJsonType(j), false;
        v = j.get<std::string>();
        return true;
    }
    static Json write(const std::string& v) { return v; }
};

// The caller's buffer must have room for n floats; the vector codec passes its own N components,
// the quaternion codec a local array of four.
bool readFloats(const Json& j, float* out, int n, std::string& err);
Json writeFloats(const float* v, int n);

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>>
    : FieldCodecBase<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool read(const Json& j, V& v, ReadContext&, std::string& err) {
        return readFloats(j, &v[0], N, err);
    }
    static Json write(const V& v) { return writeFloats(&v[0], N); }
};

// Quaternions are written x, y, z, w.
template <>
struct FieldCodec<Quat> : FieldCodecBase<Quat> {
    static bool read(const Json& j, Quat& q, ReadContext&, std::string& err) {
        float f[4];
        if (!readFloats(j, f, 4, err)) return false;
        // The constructor takes w first while the file has it last, hence f[3] in front.
        // Normalizing restores unit length lost to the four-decimal dump or hand editing: [0, 0,
        // 0, 2] becomes w = 1, no rotation.
        q = glm::normalize(Quat(f[3], f[0], f[1], f[2]));
        return true;
    }
    static Json write(const Quat& q) {
        const float f[4] = {q.x, q.y, q.z, q.w};
        return writeFloats(f, 4);
    }
};

// Success with out still null stands for an empty reference, which the codecs below accept; only a
// false return is an error.
bool readObjectRef(const Json& j, SceneObject*& out, ReadContext& ctx, std::string& err);
Json writeObjectRef(const SceneObject* o);

template <>
struct FieldCodec<Ref<SceneObject>> {
    static bool read(const Json& j, Ref<SceneObject>& v, ReadContext& ctx, std::string& err) {
        SceneObject* o = nullptr;
        if (!readObjectRef(j, o, ctx, err)) return false;
        v = o;
        return true;
    }
    static Json write(const Ref<SceneObject>& v) { return writeObjectRef(v.get()); }
    static void remap(Ref<SceneObject>& v, const RefRemap& m) {
        // An empty or dead reference reads null and is left alone, so the remap is asked only
        // about live objects.
        if (v) v = m.object(v.get());
    }
};

// A reference to a component: written as the object's "#id"; the object's first component of
// that type is taken.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool read(const Json& j, Ref<T>& v, ReadContext& ctx, std::string& err) {
        SceneObject* o = nullptr;
        if (!readObjectRef(j, o, ctx, err)) return false;
        // An empty reference is valid and clears the field. It must be handled before the
        // component lookup, which needs an object.
        if (!o) return v = nullptr, true;
        T* c = o->getComponent<T>();
        if (!c) return err = "the referenced object has no component of the expected type", false;
        v = c;
        return true;
    }
    static Json write(const Ref<T>& v) { return writeObjectRef(v ? &v->object() : nullptr); }
    static void remap(Ref<T>& v, const RefRemap& m) {
        // The remap returns a general component pointer, and the unchecked downcast relies on the
        // counterpart having the same type as the original.
        if (v) v = static_cast<T*>(m.component(v.get()));
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static bool read(const Json& j, std::vector<E>& v, ReadContext& ctx, std::string& err) {
        if (!j.is_array()) return err = "expected an array, got " + describeJsonType(j), false;
        // Checked before the vector is sized, so an oversized list costs no allocation here.
        if (j.size() > kMaxListLength)
            return err = "expected at most " + std::to_string(kMaxListLength) + " elements, got " +
                         std::to_string(j.size()),
                   false;
        // Elements are read into a temporary, so a failure halfway leaves the field's old list
        // whole.
        std::vector<E> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<E>::read(j[i], out[i], ctx, err)) {
                // Nested lists stack their prefixes: a bad element 1 inside list 2 reports "[2]:
                // [1]: expected ...".
                err = "[" + std::to_string(i) + "]: " + err;
                return false;
            }
        }
        v = std::move(out);
        return true;
    }
    static Json write(const std::vector<E>& v) {
        Json a = Json::array();
        for (const E& e : v) a.push_back(FieldCodec<E>::write(e));
        return a;
    }
    static void remap(std::vector<E>& v, const RefRemap& m) {
        for (E& e : v) FieldCodec<E>::remap(e, m);
    }
};

// An optional value: null or absent in a file leaves it unset.
template <class E>
struct FieldCodec<std::optional<E>> {
    static bool read(const Json& j, std::optional<E>& v, ReadContext& ctx, std::string& err) {
        if (j.is_null()) return v.reset(), true;
        // Starts from the value already held, or a default one if unset, so an element codec that
        // fills in only part of it keeps the rest. v changes only once the read succeeds.
        E e = v.value_or(E{});
        if (!FieldCodec<E>::read(j, e, ctx, err)) return false;
        v = std::move(e);
        return true;
    }
    // Unset is written as JSON null, which read() turns back into unset.
    static Json write(const std::optional<E>& v) { return v ? FieldCodec<E>::write(*v) : Json(); }
    static void remap(std::optional<E>& v, const RefRemap& m) {
        if (v) FieldCodec<E>::remap(*v, m);
    }
};

// Records: plain structs registered with their own fields (Damaged, Collectable, ...).
bool readRecord(const TypeInfo* t, const Json& j, void* self, ReadContext& ctx, std::string& err);
Json writeRecord(const TypeInfo* t, const void* self);
void remapRecord(const TypeInfo* t, void* self, const RefRemap& m);
const TypeInfo* recordType(std::type_index type);

// A struct opts in by declaring a nested type IsRecord; other class types don't match here. The
// codec only finds the type information by typeid and passes the struct's address on, so T must be
// registered as a record under exactly that type.
template <class T>
    struct FieldCodec < T,
    std::enable_if_t < std::is_class_v<T>&& std::is_default_constructible_v<T>&& requires {
    typename T::IsRecord;
} >> {static bool read(const Json& j, T& v, ReadContext& ctx,
                       std::string& err){return readRecord(recordType(typeid(T)), j, &v, ctx, err);
}  // namespace brawler
static Json write(const T& v) {
    return writeRecord(recordType(typeid(T)), &v);
}
static void remap(T& v, const RefRemap& m) {
    remapRecord(recordType(typeid(T)), &v, m);
}
}
;

}  // namespace brawler
