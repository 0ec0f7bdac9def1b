// The joining of structured-append parts: in position order, the parity checked, messages of
// one count and parity told apart, the missing parts named, failed joins left as parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qr/decode/decode.h"

namespace {

// Builds decode results by hand and passes them to joinStructuredAppend, with no image or symbol
// involved. Messages are cut into parts that carry the parity of the whole, then shuffled,
// duplicated, dropped or mixed with parts of other messages. The join rewrites the list in place
// and returns one entry for each sequence that is not whole, so the tests compare both the
// remaining texts and those entries. The last two tests also check the origins, which tie each
// remaining result to an input.
int parityOf(const std::string& message) {
    int parity = 0;
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise extend its sign
    // and push the parity outside 0 to 255.
    for (const char c : message) parity ^= static_cast<unsigned char>(c);
    return parity;
}

// A result as if read from one symbol. Index counts from zero, and parity is that of the whole
// message, not of these bytes.
qr::DecodeResult appendPart(const std::string& bytes, int index, int count, int parity) {
    qr::DecodeResult r;
    r.bytes = bytes;
    r.text = bytes;
    r.segments = {{qr::SegmentMode::Byte, -1, bytes}};
    r.appendIndex = index;
    r.appendCount = count;
    r.appendParity = parity;
    // Tags the part with its position, so a test can tell whose corners a joined result has kept.
    r.corners[0] = {static_cast<double>(index), 0};
    return r;
}

// The message cut into `count` parts of `size` bytes (the last takes the rest), each with
// the parity of the whole message.
std::vector<qr::DecodeResult> split(const std::string& message, int count, std::size_t size) {
    std::vector<qr::DecodeResult> parts;
    // Needs (count - 1) * size to be at most the message length, or substr throws. "abcdefgh" with
    // 4 and 2 gives ab, cd, ef, gh.
    for (int k = 0; k < count; ++k)
        parts.push_back(appendPart(message.substr(static_cast<std::size_t>(k) * size, k + 1 < count ? size : std::string::npos),
                                   k, count, parityOf(message)));
    return parts;
}

// Index -1 with count 0 stands for a symbol without a structured-append header, which the join
// must pass through unchanged.
qr::DecodeResult alone(const std::string& bytes) { return appendPart(bytes, -1, 0, 0); }

struct Expected {
    std::vector<std::string> texts;
    std::vector<std::vector<int>> missing;  // per sequence that is not whole; {} when its parity failed
};

// Takes the list by value because the join modifies it; the cases stay intact.
Expected joined(std::vector<qr::DecodeResult> results) {
    const std::vector<qr::MissingParts> gaps = qr::joinStructuredAppend(results);
    Expected e;
    for (const qr::DecodeResult& r : results) e.texts.push_back(r.text);
    for (const qr::MissingParts& gap : gaps) {
        // An entry has either missing positions or a failed parity, not both: parity can be judged
        // only once every position is filled.
        EXPECT_EQ(gap.parityFailed, gap.missing.empty());
        e.missing.push_back(gap.missing);
    }
    return e;
}

TEST(StructuredAppend, JoinsWholeMessagesAndNamesWhatIsMissing) {
    const std::string utf8 = "a\xc3\xa9" "bc";  // "é" split between two parts converts only when joined
    const auto a = split("abcdefgh", 4, 2);
    // XOR ignores order, so both messages have parity 8 and the header alone cannot separate their
    // parts.
    const auto reversed = split("hgfedcba", 4, 2);  // the same count and parity
    const int p = parityOf("12");
    const struct {
        const char* name;
        std::vector<qr::DecodeResult> in;
        std::vector<std::string> texts;
        // An empty list means every sequence was whole, while {{}} is one sequence that failed its
        // parity. In the halves case ab, cd, dc, ba XOR to 0 where the headers say 8.
        std::vector<std::vector<int>> missing;
    } cases[] = {
        {"complete, out of order",
         {appendPart("c", 2, 3, parityOf(utf8)), appendPart("a\xc3", 0, 3, parityOf(utf8)), appendPart("\xa9" "b", 1, 3, parityOf(utf8))},
         {utf8}, {}},
        {"alone symbols around a sequence", {alone("x"), appendPart("2", 1, 2, p), alone("y"), appendPart("1", 0, 2, p)},
         {"x", "12", "y"}, {}},
        {"a part seen twice", {appendPart("1", 0, 2, p), appendPart("1", 0, 2, p), appendPart("2", 1, 2, p)}, {"12"}, {}},
        {"parts missing", {appendPart("b", 1, 4, 7), appendPart("d", 3, 4, 7)}, {"bd"}, {{0, 2}}},
        {"told apart by parity", {appendPart("p", 0, 2, parityOf("pq")), appendPart("Q", 1, 2, 2), appendPart("q", 1, 2, parityOf("pq"))},
         {"pq", "Q"}, {{0}}},
        {"told apart by count", {appendPart("1", 0, 2, p), appendPart("B", 1, 3, p), appendPart("2", 1, 2, p)},
         {"12", "B"}, {{0, 2}}},
        {"two messages of one count and parity", {a[0], reversed[0], a[1], reversed[1], a[2], reversed[2], a[3], reversed[3]},
         {"abcdefgh", "hgfedcba"}, {}},
        {"two messages, the second's parts first", {reversed[3], a[1], reversed[2], a[0], reversed[1], a[3], reversed[0], a[2]},
         {"hgfedcba", "abcdefgh"}, {}},
        // Parts 1-2 of one message with 3-4 of the other: every position, the wrong parity.
        {"halves of two messages", {a[0], a[1], reversed[2], reversed[3]}, {"ab", "cd", "dc", "ba"}, {{}}},
        {"a duplicate position with other bytes", {a[0], a[1], reversed[1], a[2], a[3]}, {"abcdefgh", "fe"}, {{0, 2, 3}}},
        {"a second copy of a joined part", {a[0], a[1], a[2], a[3], a[2]}, {"abcdefgh"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected e = joined(c.in);
        EXPECT_EQ(e.texts, c.texts);
        EXPECT_EQ(e.missing, c.missing);
    }
}

// Parts 2 and 1 of three arrive in that order and part 0 is absent. The bytes join by position all
// the same, and the gap is reported.
TEST(StructuredAppend, AJoinedResultKeepsTheSequenceAndTheFirstPartsPlace) {
    std::vector<qr::DecodeResult> results = {alone("before"), appendPart("b", 2, 3, 0x42), appendPart("a", 1, 3, 0x42)};
    std::vector<std::size_t> origins;
    const std::vector<qr::MissingParts> gaps = qr::joinStructuredAppend(results, {}, &origins);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(origins, (std::vector<std::size_t>{0, 1}));
    const qr::DecodeResult& joinedResult = results[1];
    EXPECT_EQ(joinedResult.bytes, "ab");
    EXPECT_EQ(joinedResult.segments.size(), 2u);
    EXPECT_EQ(joinedResult.appendCount, 3);
    EXPECT_EQ(joinedResult.appendParity, 0x42);
    // The index is that of "a", the lowest position present, while the corners come from "b",
    // which stands first in the list.
    EXPECT_EQ(joinedResult.appendIndex, 1);
    EXPECT_EQ(joinedResult.corners[0].x, 2);  // the first part in the list
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].count, 3);
    EXPECT_EQ(gaps[0].parity, 0x42);
    EXPECT_EQ(gaps[0].missing, std::vector<int>{0});
    EXPECT_EQ(gaps[0].results, std::vector<std::size_t>{1});
}

// Positions 0 and 1 are both filled, but ab and ba XOR to 0 against the 4 in both headers, so
// nothing is joined and the list keeps its length and order.
TEST(StructuredAppend, PartsFailingTheirParityStayApartWithTheirPlaces) {
    const auto a = split("abcd", 2, 2);
    const auto b = split("dcba", 2, 2);
    std::vector<qr::DecodeResult> results = {alone("x"), a[0], b[1]};
    std::vector<std::size_t> origins;
    const std::vector<qr::MissingParts> gaps = qr::joinStructuredAppend(results, {}, &origins);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(origins, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(results[1].appendIndex, 0);
    EXPECT_EQ(results[2].appendIndex, 1);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_TRUE(gaps[0].parityFailed);
    EXPECT_EQ(gaps[0].results, (std::vector<std::size_t>{1, 2}));
}

}  // namespace
