/*
 * Checks and reads JSON values one at a time, turning the first mismatch into one message that
 * names the file and the JSON path. A check that fails goes through fail(), which returns false,
 * so callers can chain checks with && and stop at the first fault. The reader keeps no position of
 * its own: the caller builds each path with at() as it descends.
 */
#include "platform/animation/AssetFileReader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/FieldCodec.h"

namespace brawler {

bool AssetFileReader::fail(const std::string& path, const std::string& what) {
    // Nothing here clears error_, so once a check has failed the message stays even if later
    // checks succeed.
    if (error_.empty()) error_ = file_ + ": " + path + ": " + what;
    return false;
}

bool AssetFileReader::object(const Json& j, const std::string& path,
                             std::initializer_list<std::string_view> allowed) {
    if (!j.is_object()) return fail(path, "expected an object, got " + describeJsonType(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "comment") continue;
        // A misspelt key is a fault, not ignored: key "sped" under path "states[0]" is reported at
        // "states[0].sped".
        if (std::find(allowed.begin(), allowed.end(), k) == allowed.end())
            return fail(at(path, k), "unknown field \"" + k + "\"");
    }
    return true;
}

bool AssetFileReader::array(const Json& j, const std::string& path, bool allowEmpty) {
    if (!j.is_array()) return fail(path, "expected an array, got " + describeJsonType(j));
    if (!allowEmpty && j.empty()) return fail(path, "expected at least one entry");
    return true;
}

bool AssetFileReader::require(const Json& obj, const char* key, const std::string& path) {
    // A key whose value is null counts as present; the type check that follows has to reject it.
    if (obj.contains(key)) return true;
    return fail(path, std::string("missing field \"") + key + "\"");
}

bool AssetFileReader::string(const Json& j, const std::string& path, std::string& out,
                             bool allowEmpty) {
    if (!j.is_string()) return fail(path, "expected a string, got " + describeJsonType(j));
    // Assigned before the emptiness test, so the caller's value is already overwritten when an
    // empty string is refused.
    out = j.get<std::string>();
    if (!allowEmpty && out.empty()) return fail(path, "expected a non-empty string");
    return true;
}

bool AssetFileReader::boolean(const Json& j, const std::string& path, bool& out) {
    if (!j.is_boolean()) return fail(path, "expected a boolean, got " + describeJsonType(j));
    out = j.get<bool>();
    return true;
}

bool AssetFileReader::number(const Json& j, const std::string& path, float& out) {
    if (!j.is_number()) return fail(path, "expected a number, got " + describeJsonType(j));
    out = j.get<float>();
    // Tested after narrowing to float, because 1e39 is a finite double but exceeds the float
    // range.
    if (!std::isfinite(out)) return fail(path, "expected a finite number");
    return true;
}

bool AssetFileReader::floats(const Json& j, const std::string& path, float* out, int n) {
    std::string err;
    if (!readFloats(j, out, n, err)) return fail(path, err);
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(out[i])) return fail(path, "expected finite numbers");
    return true;
}

std::string AssetFileReader::at(const std::string& path, std::string_view key) {
    return path + "." + std::string(key);
}

std::string AssetFileReader::at(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

}  // namespace brawler
