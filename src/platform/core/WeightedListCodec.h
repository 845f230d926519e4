/*
 * Reads, writes and remaps a weighted list field, handing each value to the codec of its own type
 * T. Reading checks an entry fully in readEntry before it joins a temporary list, and the field is
 * replaced once the whole array has passed. Error text is put together from the inside out, so it
 * points at the entry and key that failed.
 */
#pragma once
// WeightedList<T> as a field of a registered type, written in files as
//   [{"value": 2, "weight": 2.5}, {"value": "template:Coin", "weight": 1}]
// Include this only in .cpp files that register types (it pulls in FieldCodec.h).
#include <limits>
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/core/WeightedList.h"

namespace brawler {

template <class T>
struct FieldCodec<WeightedList<T>> {
    static bool read(const Json& j, WeightedList<T>& v, ReadContext& ctx, std::string& err) {
        if (!j.is_array())
            return err = "expected an array of {\"value\", \"weight\"}, got " + describeJsonType(j),
                   false;
        WeightedList<T> out;
        for (std::size_t i = 0; i < j.size(); ++i) {
            T value{};
            float weight = 0.0f;
            if (!readEntry(j[i], value, weight, ctx, err)) {
                // The index completes the path begun in readEntry: a negative weight in the second
                // entry gives "[1].weight: expected a non-negative finite number, got -1.0".
                err = "[" + std::to_string(i) + "]" + err;
                return false;
            }
            out.add(std::move(value), weight);
        }
        v = std::move(out);  // a bad entry leaves the field as it was
        return true;
    }

    static Json write(const WeightedList<T>& v) {
        Json a = Json::array();
        for (const auto& e : v.entries()) {
            Json o = Json::object();
            o["value"] = FieldCodec<T>::write(e.value);
            o["weight"] = roundForDump(e.weight);
            a.push_back(std::move(o));
        }
        return a;
    }

    // entries() gives read-only access, so the list is rebuilt from copies. Order is kept, and the
    // weights pass through add() unchanged because they were cleaned when first stored.
    static void remap(WeightedList<T>& v, const RefRemap& m) {
        WeightedList<T> out;
        for (auto e : v.entries()) {
            FieldCodec<T>::remap(e.value, m);
            out.add(std::move(e.value), e.weight);
        }
        v = std::move(out);
    }

  private:
    static bool readEntry(const Json& e, T& value, float& weight, ReadContext& ctx,
                          std::string& err) {
        if (!e.is_object()) return err = ": expected an object, got " + describeJsonType(e), false;
        // Unknown keys are looked for first, so an entry with "wieght" reports that key and not a
        // missing "weight".
        for (const auto& [key, item] : e.items())
            if (key != "value" && key != "weight")
                return err = ": unknown key \"" + key + "\"", false;
        if (!e.contains("value")) return err = ": missing \"value\"", false;
        if (!e.contains("weight")) return err = ": missing \"weight\"", false;
        if (!FieldCodec<T>::read(e.at("value"), value, ctx, err))
            return err = ".value: " + err, false;
        const Json& w = e.at("weight");
        if (!w.is_number())
            return err = ".weight: expected a number, got " + describeJsonType(w), false;
        const double d = w.get<double>();
        // The negated test also rejects NaN, which fails every comparison. The upper bound is
        // checked on the double because a larger value would not fit the float; add() turns a
        // non-finite weight into 0, which would hide the mistake.
        if (!(d >= 0.0) || d > std::numeric_limits<float>::max())
            return err = ".weight: expected a non-negative finite number, got " + w.dump(), false;
        weight = static_cast<float>(d);
        return true;
    }
};

}  // namespace brawler
