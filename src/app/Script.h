#pragma once
// The headless runner's input script: a JSON array of timed actions (keys, pointer buttons,
// axes, clicks, typing, operation calls, dumps). Each happens in the first frame whose game
// time is at least its "at" and, for one with a "cue", once the run has had that many cues.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Input.h"
#include "platform/core/TypeRegistry.h"

namespace brawler {

class World;

struct ScriptAction {
    enum class Kind { Key, Pointer, Axis, Click, Type, Call, Dump, Ad };
    Kind kind = Kind::Dump;
    double at = 0.0;
    int cue = 0;         // 0: none; n: not before the n-th cue (CueSignal)
    double hold = -1.0;  // "for"; -1: one frame
    Key key = Key::Space;
    int button = 0;
    std::string name;  // axis name, object name
    float value = 0.0f;
    std::string text;  // typed text; for an ad: "complete" or "skip"
    std::string component, op;
    std::shared_ptr<Json> arg;
    std::string dumpFilter;
};

// Parses a script file; false with a message naming the file, the action and the fault.
bool loadScript(const std::string& path, std::vector<ScriptAction>& out, std::string& error);
bool parseScript(const Json& doc, const std::string& file, std::vector<ScriptAction>& out,
                 std::string& error);

// Feeds the key, pointer and axis actions to the world's input.
class ScriptedInput : public InputSource {
  public:
    explicit ScriptedInput(std::vector<ScriptAction> actions);
    void sample(double time, Input& input) override;

  private:
    struct Held {
        const ScriptAction* action;
        double releaseAt;
    };
    std::vector<ScriptAction> actions_;
    std::size_t next_ = 0;
    std::vector<Held> held_;
};

}  // namespace brawler
