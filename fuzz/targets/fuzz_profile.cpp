// The profile store's open path: the input is a profile file, and when it holds the marker
// "\n--wal--\n", what follows is its -wal journal. Opening must never crash; whatever it does
// (use it, set it aside, play from memory), a write and a commit afterwards must work.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/prefs/ProfileStore.h"

using namespace brawler;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("brawler-fuzz-profile-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view marker = "\n--wal--\n";
    const std::size_t split = bytes.find(marker);
    const fs::path db = dir / "profile.db";
    writeFile(db, bytes.substr(0, split));
    if (split != std::string_view::npos)
        writeFile(db.string() + "-wal", bytes.substr(split + marker.size()));
    // BRAWLER_FUZZ_LOG=1 shows the store's log (to see why an input failed).
    static Log* log = [] {
        if (!std::getenv("BRAWLER_FUZZ_LOG")) return static_cast<Log*>(nullptr);
        auto* l = new Log();
        l->addSink<ConsoleSink>();
        return l;
    }();
    {
        ProfileStore store;
        store.open(db.string(), log);
        (void)store.entries();
        store.setInt("Uang", store.getInt("Uang", 0) + 1);
        store.setString("nickname", "fuzz");
        store.commitFrame();
        if (store.isOpen() && store.pendingCount() != 0) std::abort();
    }
    return 0;
}
