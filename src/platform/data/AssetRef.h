/*
 * Pairs an asset's name with a typed, shared pointer to the loaded asset, and converts the pair to
 * and from "kind:name" text in JSON. Reading goes through the asset callback of the ReadContext,
 * so the codec itself opens no file.
 */
#pragma once
// A field that names an asset: "clip:Punch", "sound:punch_1", "material:Red". The asset type
// says which kind it is through AssetTraits<T>::kKind.
#include <memory>
#include <string>

#include "platform/core/FieldCodec.h"

namespace brawler {

template <class T>
struct AssetTraits;  // { static constexpr const char* kKind = "clip"; }

template <class T>
struct AssetRef {
    std::string name;
    std::shared_ptr<const T> ptr;
    const T* get() const { return ptr.get(); }
    const T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return ptr != nullptr; }
};

template <class T>
struct FieldCodec<AssetRef<T>> : FieldCodecBase<AssetRef<T>> {
    static bool read(const Json& j, AssetRef<T>& v, ReadContext& ctx, std::string& err) {
        // Null clears the reference and counts as success; write() gives null back for an empty
        // pointer.
        if (j.is_null()) return v = {}, true;
        const std::string prefix = std::string(AssetTraits<T>::kKind) + ":";
        if (!j.is_string() || !j.get<std::string>().starts_with(prefix)) {
            err = "expected \"" + prefix + "NAME\", got " + describeJsonType(j);
            return false;
        }
        // With the kind "clip" the prefix has 5 characters, so "clip:Punch" leaves "Punch".
        const std::string name = j.get<std::string>().substr(prefix.size());
        if (!ctx.asset) return err = "assets cannot be referenced here", false;
        auto p = ctx.asset(AssetTraits<T>::kKind, name, err);
        if (!p) return false;
        v.name = name;
        // The callback returns an untyped pointer, so kKind must name a kind whose loader really
        // makes a T.
        v.ptr = std::static_pointer_cast<const T>(p);
        return true;
    }
    static Json write(const AssetRef<T>& v) {
        return v.ptr ? Json(std::string(AssetTraits<T>::kKind) + ":" + v.name) : Json(nullptr);
    }
};

}  // namespace brawler
