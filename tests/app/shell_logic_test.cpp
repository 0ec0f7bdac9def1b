// The window-free rules of the shell: status messages, language choice, preview and export geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/language_choice.h"
#include "app/status.h"
#include "app/symbol_geometry.h"
#include "app/ui_text.h"

namespace {

using namespace tesmo;

// Runs tables of inputs with worked-out results against plain functions that return status texts,
// languages and pixel rectangles. The checks inside the loops are EXPECT checks, so a bad row is
// reported and the remaining rows still run, and SCOPED_TRACE usually adds the row's input to the
// report. Symbol geometry is checked in two steps: a module size is derived from the symbol's
// side, then single modules are turned into rectangles with it. The window layout is computed from
// a DPI value and three text widths. The tests share no mutable state, so their order does not
// matter.
TEST(StatusTextEntry, EveryStateShowsItsMessageAndUnknownValuesShowReady) {
    const struct {
        StatusState state;
        int entry;
    } cases[] = {{Ready, 7},       {ImageCopied, 8}, {PngSaved, 10}, {TextTooLong, 13}, {ScanDecoded, 11},
                 {ScanFailed, 12}, {TextCopied, 9},  {NoImage, 16},  {UnreadableFile, 17}, {NoCodeInImage, 18},
                 {ScanPartsMissing, 19}, {PasswordCopied, static_cast<int>(ui::StatusPasswordCopied)},
                 {12, 7},    {-1, 7},       {INT32_MIN, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(statusTextEntry(c.state), c.entry);
    }
}

TEST(StatusTransitions, EditKeepsOnlyADecodedScan) {
    for (StatusState s = 0; s <= 10; ++s) {
        SCOPED_TRACE(s);
        // The conditional operator binds last, so this reads as (decoded or parts missing) ? s :
        // Ready. A state that reports a scan survives an edit, while a message such as TextTooLong
        // falls back to Ready.
        EXPECT_EQ(statusAfterEdit(s), s == ScanDecoded || s == ScanPartsMissing ? s : Ready);
    }
}

// The missing parts of a structured-append message are named in every language; other states
// show their entry as it stands.
TEST(StatusText, MissingPartsAreWrittenIntoTheMessage) {
    // Four parts in total, of which the second and fourth are absent.
    const AbsentParts absent{4, {2, 4}};
    for (const UiText* texts : {&englishUiText, &chineseUiText, &indonesianUiText}) {
        const std::wstring text = statusText(ScanPartsMissing, *texts, absent);
        EXPECT_NE(text.find(L"2, 4"), std::wstring::npos);
        // A percent sign left in the result would mean that a numbered field of the template was
        // not filled in.
        EXPECT_EQ(text.find(L'%'), std::wstring::npos);
        // The absent parts are passed here too, but must have no effect on a state whose message
        // has no place for them.
        EXPECT_EQ(statusText(ScanDecoded, *texts, absent), (*texts)[ui::StatusScanDecoded]);
    }
    // With one absent part the list is a bare number without a comma, and the total of 3 comes
    // from the first member.
    EXPECT_EQ(statusText(ScanPartsMissing, englishUiText, {3, {2}}),
              L"\u26A0\uFE0F QR decoded, but the message is incomplete: part 2 of 3 missing.");
}

TEST(StatusTransitions, EncodingFailureAlwaysShowsTooLongSuccessOnlyClearsIt) {
    for (StatusState s = 0; s <= 10; ++s) {
        SCOPED_TRACE(s);
        // A failed encoding overrides whatever was shown, including a decoded scan.
        EXPECT_EQ(statusAfterEncoding(s, false), TextTooLong);
        // Success removes only the complaint that it disproves. Any other message, such as a
        // finished copy, must outlive the encoding.
        EXPECT_EQ(statusAfterEncoding(s, true), s == TextTooLong ? Ready : s);
    }
}

// The low ten bits of a language identifier hold the primary language and the bits above them the
// sublanguage. So 0x0C04 & 0x3FF gives 0x004, Chinese, whatever the region. An eight-bit mask
// would turn 0x0504 into 0x04 and 0x0121 into 0x21, wrongly giving Chinese and Indonesian; the
// last two rows guard against that.
TEST(LanguageForLangId, ChineseOfAnySublanguageIndonesianOtherwiseEnglish) {
    const struct {
        std::uint16_t langId;
        UiLanguage language;
    } cases[] = {
        {0x0804, UiLanguage::SimplifiedChinese},  // zh-CN
        {0x0404, UiLanguage::SimplifiedChinese},  // zh-TW, traditional
        {0x0C04, UiLanguage::SimplifiedChinese},  // zh-HK
        {0x1404, UiLanguage::SimplifiedChinese},  // zh-MO
        {0x7C04, UiLanguage::SimplifiedChinese},  // zh-Hant
        {0x0004, UiLanguage::SimplifiedChinese},  // neutral Chinese
        {0x0421, UiLanguage::Indonesian},
        {0x0409, UiLanguage::English},
        {0x043E, UiLanguage::English},  // Malay, close to Indonesian
        {0x0411, UiLanguage::English},  // Japanese
        {0x0412, UiLanguage::English},  // Korean
        {0x0000, UiLanguage::English},
        {0x0504, UiLanguage::English},  // primary 0x104: the mask is ten bits, not eight
        {0x0121, UiLanguage::English},
    };
    for (const auto& c : cases) {
        // The trace prints the identifier in decimal, so a failure on 0x0504 is reported as 1284.
        SCOPED_TRACE(c.langId);
        EXPECT_EQ(languageForLangId(c.langId), c.language);
    }
}

// Index 0 resolves the user's language identifier, while 1 to 3 name a fixed language and ignore
// it. For an index outside the list the function returns false and must leave its output argument
// as it was.
TEST(LanguageForListIndex, FixedItemsAutoFollowsTheUserAndOtherIndicesChangeNothing) {
    const struct {
        std::int32_t index;
        std::uint16_t user;
        bool chosen;
        UiLanguage language;
    } cases[] = {
        {0, 0x0421, true, UiLanguage::Indonesian},     {0, 0x0404, true, UiLanguage::SimplifiedChinese},
        {0, 0x0411, true, UiLanguage::English},        {1, 0x0409, true, UiLanguage::SimplifiedChinese},
        {2, 0x0804, true, UiLanguage::English},        {3, 0x0409, true, UiLanguage::Indonesian},
        {-1, 0x0409, false, UiLanguage::Indonesian},   {4, 0x0409, false, UiLanguage::Indonesian},
        {INT32_MIN, 0x0409, false, UiLanguage::Indonesian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Indonesian differs from the English that identifier 0x0409 would give, so an ignored
        // index that still wrote the user's language would be noticed.
        UiLanguage language = UiLanguage::Indonesian;  // what an ignored index must leave
        EXPECT_EQ(languageForListIndex(c.index, c.user, language), c.chosen);
        EXPECT_EQ(language, c.language);
    }
}

// The expected numbers follow from 220 usable pixels in a 240-pixel box and a margin of two
// modules on each side. For side 21, 220 / (21 + 4) gives 8 pixels a module, so symbol and margin
// take 200 pixels and 20 remain on each side. The first module then starts at 415 + 20 + 2 * 8 =
// 451.
TEST(PreviewGeometry, ModulesFitTheBoxCentred) {
    const struct {
        int side, moduleSize, firstX, firstY;
    } cases[] = {{21, 8, 451, 51}, {25, 7, 447, 47}, {57, 3, 449, 49}, {177, 1, 446, 46}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        const PreviewGeometry g = previewGeometry(c.side);
        EXPECT_EQ(g.moduleSize, c.moduleSize);
        const PixelRect first = previewModuleRect(g, 0, 0);
        EXPECT_EQ(first.left, c.firstX);
        EXPECT_EQ(first.top, c.firstY);
        EXPECT_EQ(first.right - first.left, c.moduleSize);
        EXPECT_EQ(first.bottom - first.top, c.moduleSize);
        // The last module stays inside the frame of the box.
        const PixelRect last = previewModuleRect(g, c.side - 1, c.side - 1);
        // Strict comparisons, because the outermost pixels of the box belong to its frame and a
        // module must not cover them.
        EXPECT_GT(first.left, previewBox.left);
        EXPECT_LT(last.right, previewBox.right);
        EXPECT_LT(last.bottom, previewBox.bottom);
        // Centred: equal margins left and right, up to one pixel of rounding.
        EXPECT_LE(std::abs((first.left - previewBox.left) - (previewBox.right - last.right)), 1);
    }
}

// Up to side 80 a module takes 10 pixels when copied and 12 when saved, above it 5 and 6. The
// image adds four quiet modules on each side: (77 + 8) * 10 = 850, but (81 + 8) * 5 = 445.
TEST(ExportGeometry, PixelsPerModuleHalveAboveSide80) {
    const struct {
        int side, copySize, saveSize;
    } cases[] = {{21, 290, 348}, {77, 850, 1020}, {81, 445, 534}, {177, 925, 1110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_EQ(exportImageSide(exportPixelsPerModule(ExportKind::CopyImage, c.side), c.side), c.copySize);
        EXPECT_EQ(exportImageSide(exportPixelsPerModule(ExportKind::SavePng, c.side), c.side), c.saveSize);
    }
    // Module (0, 0) starts after the quiet zone of 4 * 10 pixels, and right and bottom are
    // exclusive.
    const PixelRect first = exportModuleRect(10, 0, 0);
    EXPECT_EQ(first.left, 40);
    EXPECT_EQ(first.top, 40);
    EXPECT_EQ(first.right, 50);
    EXPECT_EQ(first.bottom, 50);
    // Indices 20, 20 are the last module of a side of 21. Its right edge is (4 + 21) * 12 = 300,
    // which leaves a quiet zone of 48 in the 348-pixel image.
    const PixelRect last = exportModuleRect(12, 20, 20);
    EXPECT_EQ(last.right, 348 - 48);
    EXPECT_EQ(last.bottom, 348 - 48);
}

}  // namespace

namespace {

using namespace tesmo;

TEST(MainLayout, At96DpiTheSpecifiedLayoutAndScaledElsewhere) {
    // The three widths are those of the caption, the longest list item and the action button's
    // text. A caption of 200 would end at 215, so the default edge of 265 stands, and a zero
    // action width means no button.
    const MainLayout l = mainLayout(96, {200, 90, 0});
    EXPECT_EQ(l.windowWidth, 685);
    EXPECT_EQ(l.windowHeight, 340);
    EXPECT_EQ(l.fontHeight, 18);
    const struct {
        PixelRect got, want;
    } rects[] = {{l.caption, {15, 16, 265, 38}},    {l.language, {275, 13, 395, 153}}, {l.edit, {15, 45, 395, 170}},
                 {l.scan, {15, 180, 255, 212}},     {l.copyText, {263, 180, 395, 212}},
                 {l.copyImage, {15, 220, 200, 252}}, {l.savePng, {210, 220, 395, 252}},
                 {l.status, {15, 265, 650, 287}},   {l.preview, {415, 15, 655, 255}}};
    for (const auto& r : rects) {
        EXPECT_EQ(r.got.left, r.want.left);
        EXPECT_EQ(r.got.top, r.want.top);
        EXPECT_EQ(r.got.right, r.want.right);
        EXPECT_EQ(r.got.bottom, r.want.bottom);
    }
    EXPECT_FALSE(l.actionShown);

    // Zero widths leave the default positions in place, so only the scaling is visible: every
    // value here is double its 96 DPI counterpart.
    const MainLayout big = mainLayout(192, {});
    EXPECT_EQ(big.windowWidth, 1370);
    EXPECT_EQ(big.fontHeight, 36);
    EXPECT_EQ(big.preview.left, 830);
    EXPECT_EQ(big.preview.width(), 480);
    EXPECT_EQ(mainLayout(120, {}).caption.right, 331);  // 265 * 1.25 = 331.25
}

TEST(MainLayout, ALongCaptionPushesTheListAndTheActionButtonShortensTheStatusLine) {
    // The caption ends at 15 + 270 = 285 and the list starts 10 pixels later. Its right edge stays
    // at 395, so the list shrinks from 120 to 100 pixels, still enough for the 90 of its longest
    // item.
    const MainLayout l = mainLayout(96, {270, 90, 100});
    EXPECT_EQ(l.caption.right, 285);
    EXPECT_EQ(l.language.left, 295);
    EXPECT_EQ(l.language.right, 395);
    // The list keeps room for its longest item; the caption then stops before it.
    const MainLayout tight = mainLayout(96, {330, 90, 0});
    // A caption of 330 would end at 345, leaving the list too narrow. The list's left edge
    // therefore stops at 395 - 90 = 305, and the caption is cut 10 pixels before it.
    EXPECT_EQ(tight.language.left, 305);
    EXPECT_EQ(tight.caption.right, 295);
    ASSERT_TRUE(l.actionShown);
    EXPECT_EQ(l.action.right, 655);
    // The button is its text width of 100 plus 24 pixels of padding, and it grows leftwards from
    // the fixed right edge.
    EXPECT_EQ(l.action.width(), 124);
    EXPECT_EQ(l.status.right, l.action.left - 10);
    EXPECT_NE(l.action.top, 265);  // the status line stays the one control at y 265
}

TEST(PreviewGeometry, WholePixelsPerModuleAtEveryScale) {
    for (int dpi : {96, 120, 144, 168, 192}) {
        SCOPED_TRACE(dpi);
        const PixelRect box = scaledRect(previewBox, dpi);
        for (int side : {21, 57, 177}) {
            const PreviewGeometry g = previewGeometry(side, box);
            // The usable share is 220/240 of the box at any scale. Multiplying first matters in
            // integer arithmetic, since 220 / 240 alone would be 0.
            EXPECT_EQ(g.moduleSize, std::max(1, box.width() * 220 / 240 / (side + 4)));
            // Index side + 1 lies in the margin, two modules past the symbol, so this rectangle
            // ends where the margin does. It is the counterpart of x0, the margin's left edge.
            const PixelRect last = previewModuleRect(g, side + 1, side + 1);  // the margin's last module
            EXPECT_GT(g.x0, box.left);
            EXPECT_LT(last.right, box.right);
            EXPECT_LE(std::abs((g.x0 - box.left) - (box.right - last.right)), 1);
        }
    }
    // The size is derived from the scaled box, not by doubling the 96 DPI result: 440 / 25 gives
    // 17, where doubling 8 would give only 16.
    EXPECT_EQ(previewGeometry(21, scaledRect(previewBox, 192)).moduleSize, 17);
}

TEST(StatusText, AWifiCodeNamesItsNetworkInPlaceOfTheReadyAndDecodedMessages) {
    ScannedText wifi;
    wifi.kind = ScannedText::Kind::Wifi;
    // The name contains a field marker on purpose. It must appear literally and not be replaced by
    // the security text.
    wifi.wifi.ssid = L"Home %2 Net";
    wifi.wifi.security = L"WPA";
    EXPECT_EQ(statusText(Ready, englishUiText, {}, wifi), L"\U0001F4F6 Wi-Fi network \u201CHome %2 Net\u201D, security: WPA");
    EXPECT_EQ(statusText(ScanDecoded, indonesianUiText, {}, wifi),
              L"\U0001F4F6 Jaringan Wi-Fi \u201CHome %2 Net\u201D, keamanan: WPA");
    // Messages about an action just taken win over the network description.
    EXPECT_EQ(statusText(TextCopied, englishUiText, {}, wifi), englishUiText[ui::StatusTextCopied]);
    // The value nopass is shown as a translated phrase for an open network, and a hidden network
    // gets a further note at the end.
    wifi.wifi.security = L"nopass";
    wifi.wifi.hidden = true;
    EXPECT_EQ(statusText(Ready, englishUiText, {}, wifi),
              L"\U0001F4F6 Wi-Fi network \u201CHome %2 Net\u201D, security: none (open network) (hidden network)");
    EXPECT_EQ(statusText(PasswordCopied, chineseUiText, {}, wifi), chineseUiText[ui::StatusPasswordCopied]);
    // Fields are replaced in a single pass. The %1 inside the inserted a%1 is not expanded again,
    // %3 has no value and stays, and so does the lone percent sign at the end.
    EXPECT_EQ(fillFields(L"%2-%1-%3%", {L"a%1", L"b"}), L"b-a%1-%3%");
}

}  // namespace
