// The window-free rules of the shell: status messages, language choice, preview and export geometry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "app/language_choice.h"
#include "app/status.h"
#include "app/symbol_geometry.h"
#include "app/ui_text.h"

namespace {

using namespace tesmo;

TEST(StatusTextEntry, EveryStateShowsItsMessageAndUnknownValuesShowReady) {
    const struct {
        StatusState state;
        int entry;
    } cases[] = {{Ready, 7},       {ImageCopied, 8}, {PngSaved, 10}, {TextTooLong, 13}, {ScanDecoded, 11},
                 {ScanFailed, 12}, {TextCopied, 9},  {NoImage, 16},  {UnreadableFile, 17}, {NoCodeInImage, 18},
                 {ScanPartsMissing, 19}, {11, 7},    {-1, 7},       {INT32_MIN, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(statusTextEntry(c.state), c.entry);
    }
}

TEST(StatusTransitions, EditKeepsOnlyADecodedScan) {
    for (StatusState s = 0; s <= 10; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(statusAfterEdit(s), s == ScanDecoded || s == ScanPartsMissing ? s : Ready);
    }
}

// The missing parts of a structured-append message are named in every language; other states
// show their entry as it stands.
TEST(StatusText, MissingPartsAreWrittenIntoTheMessage) {
    const AbsentParts absent{4, {2, 4}};
    for (const UiText* texts : {&englishUiText, &chineseUiText, &indonesianUiText}) {
        const std::wstring text = statusText(ScanPartsMissing, *texts, absent);
        EXPECT_NE(text.find(L"2, 4"), std::wstring::npos);
        EXPECT_EQ(text.find(L'%'), std::wstring::npos);
        EXPECT_EQ(statusText(ScanDecoded, *texts, absent), (*texts)[ui::StatusScanDecoded]);
    }
    EXPECT_EQ(statusText(ScanPartsMissing, englishUiText, {3, {2}}),
              L"\u26A0\uFE0F QR decoded, but the message is incomplete: part 2 of 3 missing.");
}

TEST(StatusTransitions, EncodingFailureAlwaysShowsTooLongSuccessOnlyClearsIt) {
    for (StatusState s = 0; s <= 10; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(statusAfterEncoding(s, false), TextTooLong);
        EXPECT_EQ(statusAfterEncoding(s, true), s == TextTooLong ? Ready : s);
    }
}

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
        SCOPED_TRACE(c.langId);
        EXPECT_EQ(languageForLangId(c.langId), c.language);
    }
}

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
        UiLanguage language = UiLanguage::Indonesian;  // what an ignored index must leave
        EXPECT_EQ(languageForListIndex(c.index, c.user, language), c.chosen);
        EXPECT_EQ(language, c.language);
    }
}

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
        EXPECT_GT(first.left, previewBox.left);
        EXPECT_LT(last.right, previewBox.right);
        EXPECT_LT(last.bottom, previewBox.bottom);
        // Centred: equal margins left and right, up to one pixel of rounding.
        EXPECT_LE(std::abs((first.left - previewBox.left) - (previewBox.right - last.right)), 1);
    }
}

TEST(ExportGeometry, PixelsPerModuleHalveAboveSide80) {
    const struct {
        int side, copySize, saveSize;
    } cases[] = {{21, 290, 348}, {77, 850, 1020}, {81, 445, 534}, {177, 925, 1110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_EQ(exportImageSide(exportPixelsPerModule(ExportKind::CopyImage, c.side), c.side), c.copySize);
        EXPECT_EQ(exportImageSide(exportPixelsPerModule(ExportKind::SavePng, c.side), c.side), c.saveSize);
    }
    const PixelRect first = exportModuleRect(10, 0, 0);
    EXPECT_EQ(first.left, 40);
    EXPECT_EQ(first.top, 40);
    EXPECT_EQ(first.right, 50);
    EXPECT_EQ(first.bottom, 50);
    const PixelRect last = exportModuleRect(12, 20, 20);
    EXPECT_EQ(last.right, 348 - 48);
    EXPECT_EQ(last.bottom, 348 - 48);
}

}  // namespace
