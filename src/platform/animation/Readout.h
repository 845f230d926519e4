#pragma once
// A field that shows live state in dumps (the state an animator is in, the clip a player is
// playing) but is kept by the component itself: a file that tries to set it is refused
// rather than silently overwritten when the component starts.
#include <string>

#include "platform/core/FieldCodec.h"

namespace brawler {

template <class T>
struct Readout {
    T value{};
};

template <class T>
struct FieldCodec<Readout<T>> : FieldCodecBase<Readout<T>> {
    static bool read(const Json&, Readout<T>&, ReadContext&, std::string& err) {
        err = "is kept by the component while it runs and cannot be set in a file";
        return false;
    }
    static Json write(const Readout<T>& v) { return FieldCodec<T>::write(v.value); }
};

}  // namespace brawler
