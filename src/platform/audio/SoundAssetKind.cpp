// The "sound" asset kind: assets/sounds/NAME.wav when the file exists, else the built-in
// sound of that name, so a build with no sound files still has all of the game's sounds.
#include "platform/audio/SoundSynth.h"
#include "platform/audio/WavFile.h"
#include "platform/data/AssetStore.h"

namespace brawler {

static const bool soundKindRegistered = [] {
    AssetKind k;
    k.folder = "sounds";
    k.extension = ".wav";
    k.load = [](World&, const std::string& path, std::string& err) -> std::shared_ptr<const void> {
        return WavFile::load(path, err);
    };
    k.builtin = [](World&, const std::string& name) -> std::shared_ptr<const void> {
        return SoundSynth::make(name);
    };
    registerAssetKind("sound", std::move(k));
    return true;
}();

}  // namespace brawler
