#include <gtest/gtest.h>

#include "platform/os/Keyboards.h"

namespace brawler {
namespace {

// Devices as the kernel lists them: a laptop's keyboard, a phone's power and volume keys, a
// touch screen, a mouse. Only the first types.
const char* const kKeyboard =
    "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
    "N: Name=\"AT Translated Set 2 keyboard\"\n"
    "H: Handlers=sysrq kbd event0 leds\n"
    "B: EV=120013\n"
    "B: KEY=402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe\n\n";
const char* const kPowerKeys =
    "N: Name=\"gpio-keys\"\n"
    "H: Handlers=kbd event1\n"
    "B: EV=3\n"
    "B: KEY=1c000000000000 0\n\n";
const char* const kTouchScreen =
    "N: Name=\"Goodix Capacitive TouchScreen\"\n"
    "H: Handlers=event2\n"
    "B: EV=b\n"
    "B: KEY=400 0 0 0 0 0\n"
    "B: ABS=2658000 3\n\n";
const char* const kMouse =
    "N: Name=\"Logitech USB Optical Mouse\"\n"
    "B: EV=17\n"
    "B: KEY=70000 0 0 0 0\n\n";

TEST(KeyboardsTest, OnlyDevicesWithLettersAndASpaceBarAreKeyboards) {
    struct Case {
        std::string devices;
        int keyboards;
    };
    const Case cases[] = {
        {std::string(kKeyboard), 1},
        {std::string(kPowerKeys) + kTouchScreen, 0},
        {std::string(kPowerKeys) + kKeyboard + kMouse + kKeyboard, 2},
        {"", 0},
        {"B: KEY=zz not hex\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(keyboardsIn(c.devices), c.keyboards) << c.devices;
}

}  // namespace
}  // namespace brawler
