#pragma once
// Whether a keyboard is attached, as the kernel lists its input devices. SDL cannot say (a
// phone's power and volume keys are keyboards to it too); a keyboard here is a device with
// letter keys and a space bar.
#include <string>

namespace brawler {

// The keyboards in the text of /proc/bus/input/devices.
int keyboardsIn(const std::string& devices);
// The keyboards attached now; -1 when the system does not say.
int keyboardsAttached();

}  // namespace brawler
