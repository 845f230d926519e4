/*
 * Declares how an EventHook field is read, written and remapped; include it wherever such a field
 * is handled, so that this specialisation is seen.
 */
#pragma once
#include "platform/core/FieldCodec.h"
#include "platform/data/EventHook.h"

namespace brawler {

template <>
struct FieldCodec<EventHook> {
    static bool read(const Json& j, EventHook& v, ReadContext& ctx, std::string& err);
    static Json write(const EventHook& v);
    static void remap(EventHook& v, const RefRemap& m);
};

}  // namespace brawler
