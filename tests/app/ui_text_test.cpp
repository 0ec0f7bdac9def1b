// The interface texts, compared code unit by code unit with the same texts written in UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/ui_text.h"
#include "tests/app/app_test_support.h"

namespace {

using tesmo::UiText;

// Index 2, the initial address, is checked separately.
struct ExpectedTable {
    // Used only in the SCOPED_TRACE label, where it stands before the entry's index, so a failure
    // reads "chinese 12" and leads straight to the language and the line.
    const char* name;
    const UiText* table;
    // The position is the key: text i is compared with entry i of the table, so a new text has to
    // be put at the same place in all three lists. Entries left out at the end are null, and the
    // comparison passes over a null.
    const char* texts[tesmo::ui::TextCount];
};

// The narrow literals have to reach the program as UTF-8, since fromUtf8 converts them. The
// encoding of this source and the compiler's character set settings are therefore part of the
// expectation.
const ExpectedTable expectedTables[] = {
    {"english", &tesmo::englishUiText, {
        "tesmo Offline QR Generator & Scanner",
        "Content / Scan Result (Live QR):",
        nullptr,
        "📷 Scan Screen (Ctrl+Shift+Q)",
        "📄 Copy Text",
        "📋 Copy Image",
        "💾 Save PNG",
        "Ready: Type to generate QR, or press Ctrl+Shift+Q to scan screen",
        "✅ QR image copied to clipboard! Ready to paste (Ctrl+V).",
        "✅ Text copied to clipboard!",
        "✅ PNG image saved successfully!",
        "✅ QR decoded! Text filled and copied to clipboard.",
        "⚠️ No valid QR code detected. Please include quiet white margin.",
        "⚠️ Text exceeds maximum QR capacity (2953 bytes). Please shorten.",
        "Save QR Code Image",
        "Click a highlighted code, or drag a rectangle around one. Esc cancels.",
        "⚠️ No image on the clipboard to read a QR code from.",
        "⚠️ Cannot read this file as an image.",
        "⚠️ No QR code found in the image.",
    }},
    {"chinese", &tesmo::chineseUiText, {
        "tesmo 极简离线二维码生成与识别",
        "内容 / 扫码结果 (实时生成):",
        nullptr,
        "📷 框选扫码 (Ctrl+Shift+Q)",
        "📄 复制文本",
        "📋 复制二维码",
        "💾 保存 PNG",
        "就绪：输入文本生成二维码，或按 Ctrl+Shift+Q 框选屏幕扫码",
        "✅ 二维码图片已复制到剪贴板，可直接 Ctrl+V 粘贴！",
        "✅ 文本内容已复制到剪贴板！",
        "✅ PNG 图片已保存！",
        "✅ 扫码成功！结果已填入文本框并复制到剪贴板。",
        "⚠️ 未识别到二维码，请确保框选完整并包含四周白边。",
        "⚠️ 内容已超出 QR 最大容量（2953 字节），请精简文本。",
        "保存二维码图片",
        "单击高亮的二维码，或拖拽框选一个二维码。按 Esc 取消。",
        "⚠️ 剪贴板中没有可识别的图片。",
        "⚠️ 无法读取此文件，它不是可识别的图片。",
        "⚠️ 图片中未找到二维码。",
    }},
    {"indonesian", &tesmo::indonesianUiText, {
        "tesmo Pembuat & Pemindai Kode QR Offline",
        "Konten / Hasil Pindai (QR Langsung):",
        nullptr,
        "📷 Pindai Layar (Ctrl+Shift+Q)",
        "📄 Salin Teks",
        "📋 Salin Gambar",
        "💾 Simpan PNG",
        "Siap: Ketik untuk buat QR, atau tekan Ctrl+Shift+Q untuk pindai layar",
        "✅ Gambar QR disalin ke papan klip! Siap ditempel (Ctrl+V).",
        "✅ Teks disalin ke papan klip!",
        "✅ Gambar PNG berhasil disimpan!",
        "✅ QR terbaca! Teks diisi dan disalin ke papan klip.",
        "⚠️ Kode QR tidak terbaca. Pastikan area putih di tepi QR ikut terpilih.",
        "⚠️ Teks melebihi kapasitas maksimum QR (2953 byte). Harap persingkat.",
        "Simpan Gambar Kode QR",
        "Klik kode yang disorot, atau seret kotak di sekeliling kode. Esc untuk batal.",
        "⚠️ Tidak ada gambar di papan klip untuk dipindai.",
        "⚠️ Berkas ini tidak dapat dibaca sebagai gambar.",
        "⚠️ Tidak ada kode QR di gambar ini.",
    }},
};

TEST(UiText, EveryEntryMatchesItsUtf8TextExactly) {
    for (const auto& expected : expectedTables) {
        for (std::size_t i = 0; i < tesmo::ui::TextCount; ++i) {
            SCOPED_TRACE(std::string(expected.name) + " " + std::to_string(i));
            // An assertion that ends the test, because building a std::wstring from a null pointer
            // is undefined. It stands before the skip below, so an entry without an expected text
            // must still exist.
            ASSERT_NE((*expected.table)[i], nullptr);
            if (!expected.texts[i]) continue;
            // Wrapping the table's entry in std::wstring makes this a comparison of contents. With
            // Windows' 16-bit wchar_t an emoji beyond U+FFFF counts as two units, and a lost
            // variation selector shows as a difference.
            EXPECT_EQ(std::wstring((*expected.table)[i]), apptest::fromUtf8(expected.texts[i]));
        }
    }
}

TEST(UiText, InitialAddressIsOneExampleAddressSharedByAllTables) {
    EXPECT_STREQ(tesmo::englishUiText[2], L"https://example.com/");
    // Unlike the EXPECT_STREQ above, this compares pointers: an equal copy of the address in
    // another table would fail.
    EXPECT_EQ(tesmo::chineseUiText[2], tesmo::englishUiText[2]);
    EXPECT_EQ(tesmo::indonesianUiText[2], tesmo::englishUiText[2]);
}

TEST(UiText, EmojiAndWarningSignAreEncodedAsTheirCodeUnits) {
    for (const UiText* table : {&tesmo::englishUiText, &tesmo::chineseUiText, &tesmo::indonesianUiText}) {
        const UiText& t = *table;
        // U+1F4F7 less 0x10000 is 0xF4F7. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
        // 0xF7, give 0xDCF7. With the space that makes three units.
        EXPECT_EQ(std::wstring(t[3]).substr(0, 3), std::wstring(L"\xD83D\xDCF7 "));
        EXPECT_EQ(std::wstring(t[6]).substr(0, 3), std::wstring(L"\xD83D\xDCBE "));
        for (int i : {8, 9, 10, 11}) EXPECT_EQ(std::wstring(t[i]).substr(0, 2), std::wstring(L"\x2705 "));
        // U+FE0F cannot be seen in an editor, so it is spelled out here and its loss is noticed
        // even if the expected texts lost it too.
        for (int i : {12, 13, 16, 17, 18}) EXPECT_EQ(std::wstring(t[i]).substr(0, 3), std::wstring(L"\x26A0\xFE0F "));
    }
}

}  // namespace

namespace {

// Each control's text with its access key: the key is there, differs from the others' in the
// same language, and the control shows the specified text (Chinese adds the key in brackets).
TEST(UiText, AccessKeysAreUniqueAndLeaveTheSpecifiedTexts) {
    using namespace tesmo::ui;
    const struct {
        TextId label, shown;
    } labelled[] = {{ContentCaptionLabel, ContentCaption}, {ScanButtonLabel, ScanButton},
                    {CopyTextButtonLabel, CopyTextButton}, {CopyImageButtonLabel, CopyImageButton},
                    {SavePngButtonLabel, SavePngButton},   {OpenLinkButton, OpenLinkButton},
                    {CopyPasswordButton, CopyPasswordButton}};
    for (const UiText* table : {&tesmo::englishUiText, &tesmo::chineseUiText, &tesmo::indonesianUiText}) {
        // Starts empty for each language, so two languages may use the same key.
        std::wstring keys;
        for (const auto& l : labelled) {
            SCOPED_TRACE(apptest::toUtf8((*table)[l.label]));
            const wchar_t key = tesmo::accessKeyOf((*table)[l.label]);
            // 0 means that the label has no access key. Stopping here keeps a zero out of the
            // collected keys.
            ASSERT_NE(key, 0);
            EXPECT_EQ(keys.find(key), std::wstring::npos);
            keys += key;
            // The last two pairs name one id twice. They have no second text to compare with, so
            // only the checks on the key apply to them.
            if (l.label == l.shown) continue;
            std::wstring shown = tesmo::withoutAccessKeyMark((*table)[l.label]);
            // The bracket is built from the key as accessKeyOf returns it, a capital letter as the
            // example with "&chips" shows. Once the mark is gone, a label ending in "(&C)" ends in
            // "(C)", which is cut out before the comparison.
            const std::wstring bracketed = std::wstring(L"(") + key + L")";
            if (table == &tesmo::chineseUiText && shown.find(bracketed) != std::wstring::npos)
                shown.erase(shown.find(bracketed), bracketed.size());
            EXPECT_EQ(shown, (*table)[l.shown]);
        }
    }
    // A doubled ampersand is a literal one, so the search has to step over both characters. The
    // mark is the third ampersand here, and its small c comes back as a capital.
    EXPECT_EQ(tesmo::accessKeyOf(L"Fish && &chips"), L'C');
    EXPECT_EQ(tesmo::withoutAccessKeyMark(L"Fish && &chips"), L"Fish & chips");
    EXPECT_EQ(tesmo::accessKeyOf(L"no key && none"), 0);
    EXPECT_EQ(tesmo::escapedForLabel(L"A&B"), L"A&&B");
}

}  // namespace
