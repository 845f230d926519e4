/*
 * Binds the component's fields and operations to string names for the component registry and holds
 * the one journal that all probes write to. The update counter is not registered.
 */
#include "support/Probe.h"

#include "platform/core/Register.h"
#include "platform/data/EventHookCodec.h"

namespace brawler::test {

// Built on first use and kept until the process ends, so entries from one test remain for the next
// unless they are cleared.
std::vector<std::string>& Probe::journal() {
    static std::vector<std::string> j;
    return j;
}

}  // namespace brawler::test

using brawler::test::Probe;
BRAWLER_COMPONENT(Probe) {
    t.field("label", &Probe::label);
    t.field("value", &Probe::value);
    t.field("budget", &Probe::budget).range(0, 100);
    t.field("speed", &Probe::speed);
    t.field("flag", &Probe::flag);
    t.field("offset", &Probe::offset);
    t.field("numbers", &Probe::numbers);
    t.field("other", &Probe::other);
    t.field("peer", &Probe::peer);
    t.field("onPoke", &Probe::onPoke);
    t.op("Poke", &Probe::Poke);
    t.op("Add", &Probe::Add);
    t.op("Rename", &Probe::Rename);
}
