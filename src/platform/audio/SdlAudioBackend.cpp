#include "platform/audio/SdlAudioBackend.h"

#include <SDL.h>

#include "platform/os/QuietStderr.h"

namespace brawler {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string& err, int rate,
                                                       int bufferFrames) {
    // ALSA writes its own lines about a missing card; SDL's error says the same in one.
    QuietStderr quiet;
    // Sub-system starts are counted by SDL, so this pairs with the quit in the destructor
    // whatever the window code does with SDL.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        err = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = [](void* self, Uint8* stream, int bytes) { callback(self, stream, bytes); };
    want.userdata = b.get();
    // Our own resampler copes with any rate; format and channels SDL converts for us.
    b->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (b->device_ == 0) {
        err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    b->rate_ = have.freq;
    b->channels_ = have.channels;
    SDL_PauseAudioDevice(b->device_, 0);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_ == 0) return;  // open() failed and has already undone its start
    // Closing waits for the callback to return, so the voices outlive every render.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* b = static_cast<SdlAudioBackend*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float)) / b->channels_;
    b->voices_.render(reinterpret_cast<float*>(stream), frames, b->channels_, b->rate_);
}

}  // namespace brawler
