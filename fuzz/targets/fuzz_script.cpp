// An input script: parsed and checked against the registered operations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "app/Script.h"
#include "platform/core/JsonText.h"

using namespace brawler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json doc;
    std::string err;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!parseJsonText(text, doc, err)) return 0;
    std::vector<ScriptAction> actions;
    // A refusal must come with a message, and one without a line break. The && looks at err only
    // once parseScript has returned false, so an accepted script passes whatever err holds.
    if (!parseScript(doc, "fuzz.json", actions, err) &&
        (err.empty() || err.find('\n') != std::string::npos))
        std::abort();
    return 0;
}
