#pragma once
// Reads the JSON of one asset file (a controller, a clip) and keeps the first fault found as
// one message, "<file>: <json path>: <what was expected>", the same shape the scene loader uses.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/TypeRegistry.h"

namespace brawler {

class AssetFileReader {
  public:
    explicit AssetFileReader(std::string file) : file_(std::move(file)) {}

    // Each check returns false after recording the fault; later faults are not recorded.
    bool fail(const std::string& path, const std::string& what);
    // An object whose keys are all in allowed ("comment" is always allowed).
    bool object(const Json& j, const std::string& path,
                std::initializer_list<std::string_view> allowed);
    bool array(const Json& j, const std::string& path, bool allowEmpty);
    bool require(const Json& obj, const char* key, const std::string& path);
    bool string(const Json& j, const std::string& path, std::string& out, bool allowEmpty);
    bool boolean(const Json& j, const std::string& path, bool& out);
    bool number(const Json& j, const std::string& path, float& out);
    bool floats(const Json& j, const std::string& path, float* out, int n);

    const std::string& error() const { return error_; }
    const std::string& file() const { return file_; }

    static std::string at(const std::string& path, std::string_view key);
    static std::string at(const std::string& path, std::size_t index);

  private:
    std::string file_;
    std::string error_;
};

}  // namespace brawler
