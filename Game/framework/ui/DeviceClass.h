// What dialogs ask of the device class of the user settings: whether the
// device is a phone (classes 3 and 4), whose dialogs load their "_iphone"
// layouts. The framework knows no game data, so the game sets the hook at
// start; unset, no device is a phone.
#pragma once

struct DeviceClassHook {
    bool (*usesPhoneLayouts)() = nullptr;

    bool UsesPhoneLayouts() const { return usesPhoneLayouts ? usesPhoneLayouts() : false; }
};

inline DeviceClassHook g_DeviceClass;
