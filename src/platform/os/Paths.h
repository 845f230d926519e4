#pragma once
// Where the program and its data are, and the user's folders.
#include <string>
#include <vector>

namespace brawler {

// The folder of the running executable with a trailing '/', "" when the system does not say.
std::string executableDir();

// The folders the data may be in, best first: "../share/games/brawler" (Debian's packages) or
// "../share/brawler" next to an installed executable, "assets" next to it (a build tree's link
// to the sources), "../assets" (a build folder inside the source tree), then fallback (the
// source tree the program was built from, in a developer build).
std::vector<std::string> dataFolderCandidates(const std::string& fallback);

// The first candidate that holds a scenes folder; fallback when none does.
std::string findDataFolder(const std::string& fallback);

// The user's folders for this game, as XDG names them: $XDG_<KIND>_HOME/brawler when that is
// an absolute path (a relative one is invalid and ignored), else under $HOME; "" when neither
// is known.
// $XDG_STATE_HOME/brawler, else ~/.local/state/brawler (logs).
std::string stateFolder();
// $XDG_DATA_HOME/brawler, else ~/.local/share/brawler (the profile).
std::string userDataFolder();
// $XDG_CONFIG_HOME/brawler, else ~/.config/brawler (settings).
std::string configFolder();

}  // namespace brawler
