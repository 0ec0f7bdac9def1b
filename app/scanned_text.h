#pragma once
// TEMPORARY stand-in with the agreed interface, so the window can be built and tested on this
// branch; the real recognition replaces both files.
#include <string>
#include <string_view>

namespace tesmo {

struct WifiCode {
    std::wstring ssid, security /* "WPA", "WEP", "nopass" or as written, empty when none */, password;
    bool hidden = false;
};

struct ScannedText {
    enum class Kind { Plain, Link, Wifi } kind = Kind::Plain;
    std::wstring link;
    std::wstring host;
    WifiCode wifi;
};

ScannedText classifyText(std::wstring_view text);

}  // namespace tesmo
