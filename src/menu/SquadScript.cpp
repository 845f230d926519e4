#include "menu/SquadScript.h"

#include <algorithm>

#include "common/Names.h"
#include "common/ProfileKeys.h"
#include "common/Qorin_CanvasNotif.h"
#include "platform/ads/AdsService.h"
#include "platform/core/Register.h"
#include "platform/core/Saturate.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/os/UrlOpener.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

namespace {
ProfileStore& store(World& w) {
    return w.service<ProfileService>().store();
}
}  // namespace

void SquadScript::setMoneyLabel(const char* format, int amount) {
    if (TextLabel* l = moneyText.get()) l->setComposed(format, {std::to_string(amount)});
}

void SquadScript::onStart() {
    instance = this;
    ProfileStore& s = store(world());
    addsquadcount = s.getInt(profile::kSquadCount, 0);
    setMoneyLabel(shownText("Money : %s"), s.getInt(profile::kMoney, 0));
    for (int i = 0; i < addsquadcount; ++i) AddSquad();
}

void SquadScript::onUpdate() {
    const std::string nick = store(world()).getString(profile::kNickname);
    if (!nick.empty())
        if (TextLabel* l = nicknameInput.get()) l->setVerbatim(nick);
    UpdateMoneyText();
}

void SquadScript::UpdateMoneyText() {
    ProfileStore& s = store(world());
    addsquadcount = s.getInt(profile::kSquadCount, 0);
    if (TextLabel* l = SquadCount.get())
        l->setComposed(shownText("Squad Kamu : %s/6"), {std::to_string(addsquadcount)});
    money = s.getInt(profile::kMoney, 0);
    setMoneyLabel(shownText("Uang: %s"), money);
}

void SquadScript::BuySquad() {
    ProfileStore& s = store(world());
    const int count = s.getInt(profile::kSquadCount, 0);
    int cash = s.getInt(profile::kMoney, 0);
    if (cash < kPrice) {
        log().info("Tidak cukup uang untuk membeli squad!");
        return;
    }
    if (count >= kLimit) {
        if (Qorin_CanvasNotif* notif = Qorin_CanvasNotif::instance.get()) notif->NotifCustom(1);
        log().info("Squad sudah penuh!");
        return;
    }
    // Neither write saves at once: they ride on the store's end-of-frame commit.
    spendMoney(cash, kPrice);  // cash >= kPrice, checked above
    s.setInt(profile::kMoney, cash);
    setMoneyLabel(shownText("Money : %s"), cash);
    s.setInt(profile::kSquadCount, count + 1);
    AddSquad();
}

void SquadScript::AddSquad() {
    // The bought members stand on the menu's stage and fight beside the player in the arena.
    // Online each member plays its fighter alone: the room holds the members' fighters and
    // their enemies, and a bought squad would tip a shared match towards whoever paid for it.
    if (scene().name() == names::kSceneOnline) return;
    if (scene().name() != names::kSceneMenu && scene().name() != names::kSceneArena) return;
    const int points = static_cast<int>(spawnPoints.size());
    if (static_cast<int>(usedSpawnPoints.size()) >= points) {
        log().info("Semua titik spawn sudah digunakan!");
        return;
    }
    // More bought members than templates: there is nothing to copy for this one.
    if (playerperf >= static_cast<int>(squadTemplates.size()) ||
        !squadTemplates[static_cast<std::size_t>(playerperf)]) {
        log().error("SquadScript: no squad template number " + std::to_string(playerperf));
        return;
    }
    int at = random().range(0, points);
    while (std::find(usedSpawnPoints.begin(), usedSpawnPoints.end(), at) != usedSpawnPoints.end())
        at = random().range(0, points);
    SceneObject* point = spawnPoints[static_cast<std::size_t>(at)].get();
    const Vec3 pos = point ? point->transform().position() : Vec3(0.0f);
    SceneObject& copy = scene().instantiate(*squadTemplates[static_cast<std::size_t>(playerperf)],
                                            pos, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy.setActive(true);
    spawnSquad.emplace_back(&copy);
    ++playerperf;
    ++currentSquadCount;
    usedSpawnPoints.push_back(at);
}

void SquadScript::OnEnemyDestroyed(SceneObject& enemy) {
    addsquadcount = store(world()).getInt(profile::kSquadCount, 0);
    // Members removed without a word (one that fell out of the arena) go from the list too, so
    // the squad comes back to its count at the next report.
    std::erase_if(spawnSquad, [&](const Ref<SceneObject>& r) { return !r || r.get() == &enemy; });
    const int missing = addsquadcount - static_cast<int>(spawnSquad.size());
    if (missing <= 0) return;
    for (int i = 0; i < missing; ++i)
        if (static_cast<int>(spawnSquad.size()) < addsquadcount) SpawnRandomSquad();
}

void SquadScript::SpawnRandomSquad() {
    if (squadTemplates.empty()) return;
    // Never the same template twice in a row; a single template is taken every time.
    const int index =
        random().rangeNoRepeat(0, static_cast<int>(squadTemplates.size()), lastIndexSpawned);
    lastIndexSpawned = index;
    SceneObject* tpl = squadTemplates[static_cast<std::size_t>(index)].get();
    if (!tpl) return;
    SceneObject& copy =
        scene().instantiate(*tpl, tpl->transform().position(), tpl->transform().rotation());
    spawnSquad.emplace_back(&copy);
    copy.setActive(true);
}

void SquadScript::loadWithInterstitial(const char* name) {
    world().loadScene(name);
    world().service<AdsService>().loadInterstitial();
}

void SquadScript::Menu() {
    loadWithInterstitial(names::kSceneMenu);
}

void SquadScript::Play() {
    loadWithInterstitial(names::kSceneArena);
}

void SquadScript::Mabar() {
    loadWithInterstitial(names::kSceneLauncher);
}

void SquadScript::Rematch() {
    const int index = world().activeSceneIndex();
    if (index >= 0)
        world().loadScene(index);
    else
        world().loadScene(scene().name());  // a scene outside the build list (tests)
}

void SquadScript::Keluar() {
    world().quit();
}

void SquadScript::LinkTiktokQorinGameDev() {
    UrlOpener& opener = world().service<UrlOpener>();
    opener.open(opener.profilePage);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(SquadScript) {
    t.field("nicknameInput", &SquadScript::nicknameInput);
    t.field("addsquadcount", &SquadScript::addsquadcount);
    t.field("squadTemplates", &SquadScript::squadTemplates);
    t.field("spawnPoints", &SquadScript::spawnPoints);
    t.field("playerperf", &SquadScript::playerperf);
    t.field("currentSquadCount", &SquadScript::currentSquadCount);
    t.field("usedSpawnPoints", &SquadScript::usedSpawnPoints);
    t.field("spawnSquad", &SquadScript::spawnSquad);
    t.field("lastIndexSpawned", &SquadScript::lastIndexSpawned);
    t.field("SquadCount", &SquadScript::SquadCount);
    t.field("moneyText", &SquadScript::moneyText);
    t.field("money", &SquadScript::money);
    t.op("BuySquad", &SquadScript::BuySquad);
    t.op("UpdateMoneyText", &SquadScript::UpdateMoneyText);
    t.op("AddSquad", &SquadScript::AddSquad);
    t.op("SpawnRandomSquad", &SquadScript::SpawnRandomSquad);
    t.op("Menu", &SquadScript::Menu);
    t.op("Play", &SquadScript::Play);
    t.op("Mabar", &SquadScript::Mabar);
    t.op("Rematch", &SquadScript::Rematch);
    t.op("Keluar", &SquadScript::Keluar);
    t.op("LinkTiktokQorinGameDev", &SquadScript::LinkTiktokQorinGameDev);
}
