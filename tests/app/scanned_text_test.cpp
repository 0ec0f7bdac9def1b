// Which texts the window offers to open as a link or to read as a Wi-Fi code, and which it
// leaves as plain text.
#include <gtest/gtest.h>

#include <string>

#include "app/scanned_text.h"

namespace {

using tesmo::classifyText;
using Kind = tesmo::ScannedText::Kind;

struct LinkCase {
    const wchar_t* text;
    const wchar_t* host;  // null: plain text, never offered as a link
};

TEST(ClassifyText, LinksAndTheirHosts) {
    const LinkCase cases[] = {
        {L"https://example.com", L"example.com"},
        {L"http://example.com/", L"example.com"},
        {L"https://example.com/a/b?q=1&r=%20#frag", L"example.com"},
        {L"HTTPS://Example.COM/Path", L"Example.COM"},
        {L"hTtP://example.com", L"example.com"},
        {L"  https://example.com/x \r\n", L"example.com"},
        {L"https://example.com:8443/admin", L"example.com"},
        {L"https://example.com:/", L"example.com"},
        {L"https://user:pw@example.com/", L"example.com"},
        // The host follows the last '@', as browsers read it.
        {L"https://good.com@evil.com/", L"evil.com"},
        {L"https://good.com:443@evil.com:80/login", L"evil.com"},
        {L"https://a@b@evil.com/", L"evil.com"},
        {L"https://evil.com/@good.com", L"evil.com"},
        {L"https://evil.com?@good.com", L"evil.com"},
        {L"https://evil.com#@good.com", L"evil.com"},
        {L"https://xn--bcher-kva.example/", L"xn--bcher-kva.example"},
        {L"https://bücher.example/", L"bücher.example"},
        {L"http://192.168.1.1/", L"192.168.1.1"},
        {L"http://[2001:db8::1]:8080/", L"[2001:db8::1]"},
        {L"https://example.com/\U0001F600", L"example.com"},
        // Text around a link, or two links.
        {L"see https://example.com", nullptr},
        {L"https://example.com is ours", nullptr},
        {L"https://example.com\nhttps://example.org", nullptr},
        {L"https://example.com/a b", nullptr},
        {L"<https://example.com>", nullptr},
        // Other schemes, never opened.
        {L"javascript:alert(1)", nullptr},
        {L"JavaScript://example.com/%0aalert(1)", nullptr},
        {L"file:///C:/Windows/System32/calc.exe", nullptr},
        {L"file://server/share", nullptr},
        {L"data:text/html,<b>hi</b>", nullptr},
        {L"ftp://example.com/", nullptr},
        {L"mailto:someone@example.com", nullptr},
        {L"httpx://example.com", nullptr},
        {L"www.example.com", nullptr},
        // No host, or one a browser would rewrite into another.
        {L"https://", nullptr},
        {L"https:///path", nullptr},
        {L"https://user@/", nullptr},
        {L"https://:80/", nullptr},
        {L"http:example.com", nullptr},
        {L"https://%65vil.com/", nullptr},
        {L"https://evil.com\\@good.com/", nullptr},
        {L"https://exa mple.com/", nullptr},
        {L"https://example.com:99999/", nullptr},
        {L"https://example.com:80a/", nullptr},
        {L"https://[2001:db8::1/", nullptr},
        // Controls and invisible characters inside.
        {L"https://example.com/\tx", nullptr},
        {L"https://example.com/\x7f", nullptr},
        {L"https://exa\u200Bmple.com/", nullptr},
        {L"https://example.com/\u202Egnp.exe", nullptr},
        {L"", nullptr},
        {L"   ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: " << c.text);
        const auto result = classifyText(c.text);
        if (c.host) {
            ASSERT_EQ(result.kind, Kind::Link);
            EXPECT_EQ(result.host, c.host);
            std::wstring link = c.text;
            link.erase(0, link.find_first_not_of(L" \r\n"));
            link.erase(link.find_last_not_of(L" \r\n") + 1);
            EXPECT_EQ(result.link, link);
        } else {
            EXPECT_EQ(result.kind, Kind::Plain);
            EXPECT_TRUE(result.link.empty());
            EXPECT_TRUE(result.host.empty());
        }
    }
}

// A lone surrogate is not a character a browser can be given.
TEST(ClassifyText, LoneSurrogatesAreNoLink) {
    std::wstring text = L"https://example.com/";
    text += static_cast<wchar_t>(0xDC00);
    EXPECT_EQ(classifyText(text).kind, Kind::Plain);
    text.back() = static_cast<wchar_t>(0xD800);
    EXPECT_EQ(classifyText(text).kind, Kind::Plain);
}

struct WifiCase {
    const wchar_t* text;
    bool wifi;
    const wchar_t* ssid;
    const wchar_t* security;
    const wchar_t* password;
    bool hidden;
};

TEST(ClassifyText, WifiCodes) {
    const WifiCase cases[] = {
        {L"WIFI:T:WPA;S:HomeNet;P:secret123;;", true, L"HomeNet", L"WPA", L"secret123", false},
        {L"WIFI:S:HomeNet;T:WPA;P:secret123;;", true, L"HomeNet", L"WPA", L"secret123", false},
        {L"wifi:p:pw;t:WEP;s:Lower;;", true, L"Lower", L"WEP", L"pw", false},
        {L"WIFI:S:My\\;Net\\:5G;T:WPA;P:a\\;b\\:c\\,d\\\\e\\\"f;;", true, L"My;Net:5G", L"WPA",
         L"a;b:c,d\\e\"f", false},
        {L"WIFI:S:Hidden;T:WPA;P:pw;H:true;;", true, L"Hidden", L"WPA", L"pw", true},
        {L"WIFI:H:TRUE;S:Hidden;;", true, L"Hidden", L"", L"", true},
        {L"WIFI:S:Shown;H:false;;", true, L"Shown", L"", L"", false},
        {L"WIFI:S:Cafe;T:nopass;P:;;", true, L"Cafe", L"nopass", L"", false},
        {L"WIFI:S:Cafe;T:nopass;;", true, L"Cafe", L"nopass", L"", false},
        {L"WIFI:S:Open;;", true, L"Open", L"", L"", false},
        {L"  WIFI:S:Spaced;P:x;;\r\n", true, L"Spaced", L"", L"x", false},
        {L"WIFI:S:\"ABCD\";P:\"0123\";;", true, L"ABCD", L"", L"0123", false},
        {L"WIFI:S:\\\"q\\\";;", true, L"\"q\"", L"", L"", false},
        {L"WIFI:S:Net;T:WPA;P:pw;E:PEAP;PH2:MSCHAPV2;;", true, L"Net", L"WPA", L"pw", false},
        {L"WIFI:S:网络;P:密码 with space;;", true, L"网络", L"", L"密码 with space", false},
        {L"WIFI:S:Net;P:pw;", true, L"Net", L"", L"pw", false},
        // Missing or empty network name, malformed fields, text after the end.
        {L"WIFI:T:WPA;P:secret;;", false, nullptr, nullptr, nullptr, false},
        {L"WIFI:S:;T:WPA;P:secret;;", false, nullptr, nullptr, nullptr, false},
        {L"WIFI:;;", false, nullptr, nullptr, nullptr, false},
        {L"WIFI:", false, nullptr, nullptr, nullptr, false},
        {L"WIFI:S:Net;P:pw\\", false, nullptr, nullptr, nullptr, false},
        {L"WIFI:S:Net;garbage;;", false, nullptr, nullptr, nullptr, false},
        {L"WIFI:S:Net;;and more", false, nullptr, nullptr, nullptr, false},
        {L"WIFI:S:One;S:Two;;", false, nullptr, nullptr, nullptr, false},
        {L"Join WIFI:S:Net;;", false, nullptr, nullptr, nullptr, false},
        {L"WIFIS:Net;;", false, nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: " << c.text);
        const auto result = classifyText(c.text);
        if (!c.wifi) {
            EXPECT_EQ(result.kind, Kind::Plain);
            EXPECT_TRUE(result.wifi.ssid.empty());
            continue;
        }
        ASSERT_EQ(result.kind, Kind::Wifi);
        EXPECT_EQ(result.wifi.ssid, c.ssid);
        EXPECT_EQ(result.wifi.security, c.security);
        EXPECT_EQ(result.wifi.password, c.password);
        EXPECT_EQ(result.wifi.hidden, c.hidden);
        EXPECT_TRUE(result.link.empty());
    }
}

}  // namespace
