/*
 * Each enable starts a wait of waktu seconds before Col is enabled; the collider has to begin
 * disabled for the delay to matter.
 */
#include "enemies/L_Drop_Aktif.h"

#include "platform/core/Register.h"
#include "platform/physics/Collider.h"

namespace brawler {

Routine L_Drop_Aktif::AutoAktif() {
    co_await wait(waktu);
    if (Col) Col->setEnabled(true);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(L_Drop_Aktif) {
    t.field("waktu", &L_Drop_Aktif::waktu);
    t.field("Col", &L_Drop_Aktif::Col);
}
