/*
 * Holds the interface texts, one table for each language, and the helpers that read, strip and
 * escape the ampersand marking an access key in a label. uiTextFor picks a table, and statusText
 * then reads it by ui::TextId, so an entry is known only by its position. The three tables must
 * therefore keep the same order. Texts with fields are patterns, completed by statusText or
 * fillFields before they are shown.
 */
#include "app/ui_text.h"

// Non-ASCII characters are written as escapes so that no source encoding can alter them.
namespace tesmo {

namespace {
// Reserved for examples, so the first symbol can never lead anyone to a stranger's site.
const wchar_t initialContent[] = L"https://example.com/";
}  // namespace

// A text added or removed here needs the same change at the same place in the other two tables and
// in ui::TextId, or later entries show under the wrong meaning. Button labels and the caption
// appear twice, first plain and then with an access key mark. Within a table the marked letters
// are all different, here C, S, T, I, P, O and W, and a new label should keep it so. The
// hidden-network text starts with a space because statusText appends it directly to the network
// line.
const UiText englishUiText = {{
    L"tesmo Offline QR Generator & Scanner",
    L"Content / Scan Result (Live QR):",
    initialContent,
    L"\U0001F4F7 Scan Screen (Ctrl+Shift+Q)",
    L"\U0001F4C4 Copy Text",
    L"\U0001F4CB Copy Image",
    L"\U0001F4BE Save PNG",
    L"Ready: Type to generate QR, or press Ctrl+Shift+Q to scan screen",
    L"\u2705 QR image copied to clipboard! Ready to paste (Ctrl+V).",
    L"\u2705 Text copied to clipboard!",
    L"\u2705 PNG image saved successfully!",
    L"\u2705 QR decoded! Text filled and copied to clipboard.",
    L"\u26A0\uFE0F No valid QR code detected. Please include quiet white margin.",
    L"\u26A0\uFE0F Text exceeds maximum QR capacity (2953 bytes). Please shorten.",
    L"Save QR Code Image",
    L"Click a highlighted code, or drag a rectangle around one. Esc cancels.",
    L"\u26A0\uFE0F No image on the clipboard to read a QR code from.",
    L"\u26A0\uFE0F Cannot read this file as an image.",
    L"\u26A0\uFE0F No QR code found in the image.",
    L"\u26A0\uFE0F QR decoded, but the message is incomplete: part %ls of %d missing.",
    L"&Content / Scan Result (Live QR):",
    L"\U0001F4F7 &Scan Screen (Ctrl+Shift+Q)",
    L"\U0001F4C4 Copy &Text",
    L"\U0001F4CB Copy &Image",
    L"\U0001F4BE Save &PNG",
    L"\U0001F310 &Open Link",
    L"\U0001F511 Copy Pass&word",
    L"Hide this window and pick a QR code anywhere on the screen (Ctrl+Shift+Q)",
    L"Copy the text in the box to the clipboard",
    L"Copy the QR code to the clipboard as an image (Ctrl+Shift+C)",
    L"Save the QR code as a PNG file (Ctrl+S)",
    L"Open this link in your browser, after asking you",
    L"Copy the Wi-Fi password to the clipboard",
    L"Open link?",
    L"Open this link in your default browser?\n\n%1\n\nSite: %2",
    L"\U0001F4F6 Wi-Fi network \u201C%1\u201D, security: %2",
    L"none (open network)",
    L" (hidden network)",
    L"\u2705 Wi-Fi password copied to clipboard!",
}};

const UiText chineseUiText = {{
    L"tesmo \u6781\u7B80\u79BB\u7EBF\u4E8C\u7EF4\u7801\u751F\u6210\u4E0E\u8BC6\u522B",
    L"\u5185\u5BB9 / \u626B\u7801\u7ED3\u679C (\u5B9E\u65F6\u751F\u6210):",
    initialContent,
    L"\U0001F4F7 \u6846\u9009\u626B\u7801 (Ctrl+Shift+Q)",
    L"\U0001F4C4 \u590D\u5236\u6587\u672C",
    L"\U0001F4CB \u590D\u5236\u4E8C\u7EF4\u7801",
    L"\U0001F4BE \u4FDD\u5B58 PNG",
    L"\u5C31\u7EEA\uFF1A\u8F93\u5165\u6587\u672C\u751F\u6210\u4E8C\u7EF4\u7801\uFF0C\u6216\u6309 Ctrl+Shift+Q \u6846\u9009\u5C4F\u5E55\u626B\u7801",
    L"\u2705 \u4E8C\u7EF4\u7801\u56FE\u7247\u5DF2\u590D\u5236\u5230\u526A\u8D34\u677F\uFF0C\u53EF\u76F4\u63A5 Ctrl+V \u7C98\u8D34\uFF01",
    L"\u2705 \u6587\u672C\u5185\u5BB9\u5DF2\u590D\u5236\u5230\u526A\u8D34\u677F\uFF01",
    L"\u2705 PNG \u56FE\u7247\u5DF2\u4FDD\u5B58\uFF01",
    L"\u2705 \u626B\u7801\u6210\u529F\uFF01\u7ED3\u679C\u5DF2\u586B\u5165\u6587\u672C\u6846\u5E76\u590D\u5236\u5230\u526A\u8D34\u677F\u3002",
    L"\u26A0\uFE0F \u672A\u8BC6\u522B\u5230\u4E8C\u7EF4\u7801\uFF0C\u8BF7\u786E\u4FDD\u6846\u9009\u5B8C\u6574\u5E76\u5305\u542B\u56DB\u5468\u767D\u8FB9\u3002",
    L"\u26A0\uFE0F \u5185\u5BB9\u5DF2\u8D85\u51FA QR \u6700\u5927\u5BB9\u91CF\uFF082953 \u5B57\u8282\uFF09\uFF0C\u8BF7\u7CBE\u7B80\u6587\u672C\u3002",
    L"\u4FDD\u5B58\u4E8C\u7EF4\u7801\u56FE\u7247",
    L"\u5355\u51FB\u9AD8\u4EAE\u7684\u4E8C\u7EF4\u7801\uFF0C\u6216\u62D6\u62FD\u6846\u9009\u4E00\u4E2A\u4E8C\u7EF4\u7801\u3002\u6309 Esc \u53D6\u6D88\u3002",
    L"\u26A0\uFE0F \u526A\u8D34\u677F\u4E2D\u6CA1\u6709\u53EF\u8BC6\u522B\u7684\u56FE\u7247\u3002",
    L"\u26A0\uFE0F \u65E0\u6CD5\u8BFB\u53D6\u6B64\u6587\u4EF6\uFF0C\u5B83\u4E0D\u662F\u53EF\u8BC6\u522B\u7684\u56FE\u7247\u3002",
    L"\u26A0\uFE0F \u56FE\u7247\u4E2D\u672A\u627E\u5230\u4E8C\u7EF4\u7801\u3002",
    L"\u26A0\uFE0F \u5DF2\u89E3\u7801\u4E8C\u7EF4\u7801\uFF0C\u4F46\u6D88\u606F\u4E0D\u5B8C\u6574\uFF1A\u7F3A\u5C11\u7B2C %ls \u90E8\u5206\uFF08\u5171 %d \u90E8\u5206\uFF09\u3002",
    L"\u5185\u5BB9 / \u626B\u7801\u7ED3\u679C (\u5B9E\u65F6\u751F\u6210)(&C):",
    L"\U0001F4F7 \u6846\u9009\u626B\u7801 (Ctrl+Shift+&Q)",
    L"\U0001F4C4 \u590D\u5236\u6587\u672C(&T)",
    L"\U0001F4CB \u590D\u5236\u4E8C\u7EF4\u7801(&I)",
    L"\U0001F4BE \u4FDD\u5B58 &PNG",
    L"\U0001F310 \u6253\u5F00\u94FE\u63A5(&O)",
    L"\U0001F511 \u590D\u5236\u5BC6\u7801(&W)",
    L"\u9690\u85CF\u672C\u7A97\u53E3\uFF0C\u6846\u9009\u5C4F\u5E55\u4E0A\u4EFB\u610F\u4F4D\u7F6E\u7684\u4E8C\u7EF4\u7801 (Ctrl+Shift+Q)",
    L"\u5C06\u6587\u672C\u6846\u4E2D\u7684\u6587\u672C\u590D\u5236\u5230\u526A\u8D34\u677F",
    L"\u5C06\u4E8C\u7EF4\u7801\u4F5C\u4E3A\u56FE\u7247\u590D\u5236\u5230\u526A\u8D34\u677F (Ctrl+Shift+C)",
    L"\u5C06\u4E8C\u7EF4\u7801\u4FDD\u5B58\u4E3A PNG \u6587\u4EF6 (Ctrl+S)",
    L"\u8BE2\u95EE\u540E\u5728\u6D4F\u89C8\u5668\u4E2D\u6253\u5F00\u6B64\u94FE\u63A5",
    L"\u5C06 Wi-Fi \u5BC6\u7801\u590D\u5236\u5230\u526A\u8D34\u677F",
    L"\u6253\u5F00\u94FE\u63A5\uFF1F",
    L"\u5728\u9ED8\u8BA4\u6D4F\u89C8\u5668\u4E2D\u6253\u5F00\u6B64\u94FE\u63A5\uFF1F\n\n%1\n\n\u7F51\u7AD9\uFF1A%2",
    L"\U0001F4F6 Wi-Fi \u7F51\u7EDC\u201C%1\u201D\uFF0C\u52A0\u5BC6\u65B9\u5F0F\uFF1A%2",
    L"\u65E0\uFF08\u5F00\u653E\u7F51\u7EDC\uFF09",
    L"\uFF08\u9690\u85CF\u7F51\u7EDC\uFF09",
    L"\u2705 Wi-Fi \u5BC6\u7801\u5DF2\u590D\u5236\u5230\u526A\u8D34\u677F\uFF01",
}};

// The marks follow the Indonesian words, so a letter can belong to another control than in
// English: S is Save here but Scan there, and P is Scan here but Save there. Code that reacts to
// an access key has to take it from the label in use, not from a fixed letter.
const UiText indonesianUiText = {{
    L"tesmo Pembuat & Pemindai Kode QR Offline",
    L"Konten / Hasil Pindai (QR Langsung):",
    initialContent,
    L"\U0001F4F7 Pindai Layar (Ctrl+Shift+Q)",
    L"\U0001F4C4 Salin Teks",
    L"\U0001F4CB Salin Gambar",
    L"\U0001F4BE Simpan PNG",
    L"Siap: Ketik untuk buat QR, atau tekan Ctrl+Shift+Q untuk pindai layar",
    L"\u2705 Gambar QR disalin ke papan klip! Siap ditempel (Ctrl+V).",
    L"\u2705 Teks disalin ke papan klip!",
    L"\u2705 Gambar PNG berhasil disimpan!",
    L"\u2705 QR terbaca! Teks diisi dan disalin ke papan klip.",
    L"\u26A0\uFE0F Kode QR tidak terbaca. Pastikan area putih di tepi QR ikut terpilih.",
    L"\u26A0\uFE0F Teks melebihi kapasitas maksimum QR (2953 byte). Harap persingkat.",
    L"Simpan Gambar Kode QR",
    L"Klik kode yang disorot, atau seret kotak di sekeliling kode. Esc untuk batal.",
    L"\u26A0\uFE0F Tidak ada gambar di papan klip untuk dipindai.",
    L"\u26A0\uFE0F Berkas ini tidak dapat dibaca sebagai gambar.",
    L"\u26A0\uFE0F Tidak ada kode QR di gambar ini.",
    L"\u26A0\uFE0F QR terbaca, tetapi pesannya tidak lengkap: bagian %ls dari %d tidak ada.",
    L"&Konten / Hasil Pindai (QR Langsung):",
    L"\U0001F4F7 &Pindai Layar (Ctrl+Shift+Q)",
    L"\U0001F4C4 Salin &Teks",
    L"\U0001F4CB Salin &Gambar",
    L"\U0001F4BE &Simpan PNG",
    L"\U0001F310 &Buka Tautan",
    L"\U0001F511 Salin Kata San&di",
    L"Sembunyikan jendela ini dan pilih kode QR di mana saja di layar (Ctrl+Shift+Q)",
    L"Salin teks di kotak ke papan klip",
    L"Salin kode QR ke papan klip sebagai gambar (Ctrl+Shift+C)",
    L"Simpan kode QR sebagai berkas PNG (Ctrl+S)",
    L"Buka tautan ini di peramban, setelah bertanya",
    L"Salin kata sandi Wi-Fi ke papan klip",
    L"Buka tautan?",
    L"Buka tautan ini di peramban bawaan?\n\n%1\n\nSitus: %2",
    L"\U0001F4F6 Jaringan Wi-Fi \u201C%1\u201D, keamanan: %2",
    L"tanpa (jaringan terbuka)",
    L" (jaringan tersembunyi)",
    L"\u2705 Kata sandi Wi-Fi disalin ke papan klip!",
}};

// Returns the character after the first single ampersand, with a to z raised to capitals: "Copy
// Pass&word" gives W. The result is 0 for a null label, for one without a mark, and for a mark at
// the very end, where the character after it is the terminator.
wchar_t accessKeyOf(const wchar_t* label) {
    for (const wchar_t* p = label; p && *p; ++p) {
        if (*p != L'&') continue;
        if (p[1] == L'&') {
            // Steps onto the second ampersand of a pair, and the loop then moves past it. Without
            // this the second one would be taken for a mark, and "A&&B" would give B instead of 0.
            ++p;
            continue;
        }
        const wchar_t key = p[1];
        return key >= L'a' && key <= L'z' ? static_cast<wchar_t>(key - L'a' + L'A') : key;
    }
    return 0;
}

// Gives the label as it appears on screen: "Save &PNG" becomes "Save PNG", and a pair of
// ampersands becomes one. Bracketed keys keep their letter, so "(&T)" becomes "(T)". A null label
// gives an empty string.
std::wstring withoutAccessKeyMark(const wchar_t* label) {
    std::wstring shown;
    for (const wchar_t* p = label; p && *p; ++p) {
        if (*p == L'&') {
            // A single ampersand is dropped, and the letter after it is copied on the next turn.
            // For a pair, p moves to the second ampersand, which is then copied as ordinary text.
            if (p[1] != L'&') continue;
            ++p;
        }
        shown += *p;
    }
    return shown;
}

// Doubles each ampersand so that a label shows it instead of taking it for a mark: "a=1&b=2"
// becomes "a=1&&b=2", in which accessKeyOf finds no key and from which withoutAccessKeyMark
// restores the original. Apply it once, and before adding a mark of the label's own, since that
// mark would be doubled too.
std::wstring escapedForLabel(const std::wstring& text) {
    std::wstring escaped;
    for (wchar_t c : text) {
        if (c == L'&') escaped += L'&';
        escaped += c;
    }
    return escaped;
}

// The reference is to a table that lives as long as the program, so a caller may hold on to it
// without a copy. A language value without a case of its own gets English.
const UiText& uiTextFor(UiLanguage language) {
    switch (language) {
    case UiLanguage::SimplifiedChinese: return chineseUiText;
    case UiLanguage::Indonesian: return indonesianUiText;
    default: return englishUiText;
    }
}

}  // namespace tesmo
