#pragma once
// What a text in the box is, so the window can offer something to do with it: one web link to
// open (after asking), a Wi-Fi code whose password can be copied, or plain text.
#include <string>
#include <string_view>

namespace tesmo {

struct WifiCode {
    std::wstring ssid;
    std::wstring security;  // as written after T:, e.g. "WPA", "WEP", "nopass"; empty when none
    std::wstring password;
    bool hidden = false;
};

struct ScannedText {
    enum class Kind { Plain, Link, Wifi } kind = Kind::Plain;
    std::wstring link;  // Link: the text without surrounding white space
    std::wstring host;  // Link: the host as written, without user name, password and port
    WifiCode wifi;      // Wifi: the fields, unescaped
};

// Link only for a whole text that is one http or https URL with a host; Wifi only for a
// WIFI: code with a network name; anything doubtful is Plain, so it is never offered.
ScannedText classifyText(std::wstring_view text);

}  // namespace tesmo
