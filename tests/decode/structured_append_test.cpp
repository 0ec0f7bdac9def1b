// The joining of structured-append parts: in position order, sequences told apart, the missing
// parts named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qr/decode/decode.h"

namespace {

qr::DecodeResult appendPart(const std::string& bytes, int index, int count, int parity) {
    qr::DecodeResult r;
    r.bytes = bytes;
    r.segments = {{qr::SegmentMode::Byte, -1, bytes}};
    r.appendIndex = index;
    r.appendCount = count;
    r.appendParity = parity;
    r.corners[0] = {static_cast<double>(index), 0};
    return r;
}

qr::DecodeResult alone(const std::string& bytes) {
    qr::DecodeResult r = appendPart(bytes, -1, 0, 0);
    r.text = bytes;
    return r;
}

TEST(StructuredAppend, JoinsPartsInPositionOrderAndNamesTheMissing) {
    // "é" in UTF-8 split between two parts converts only when the parts are joined.
    const struct {
        const char* name;
        std::vector<qr::DecodeResult> in;
        std::vector<std::string> texts;
        std::vector<std::vector<int>> missing;  // per incomplete sequence
    } cases[] = {
        {"complete, out of order", {appendPart("c", 2, 3, 9), appendPart("a\xc3", 0, 3, 9), appendPart("\xa9" "b", 1, 3, 9)},
         {"a\xc3\xa9" "bc"}, {}},
        {"alone symbols around a sequence", {alone("x"), appendPart("2", 1, 2, 5), alone("y"), appendPart("1", 0, 2, 5)},
         {"x", "12", "y"}, {}},
        {"a part twice", {appendPart("1", 0, 2, 5), appendPart("1", 0, 2, 5), appendPart("2", 1, 2, 5)}, {"12"}, {}},
        {"parts missing", {appendPart("b", 1, 4, 7), appendPart("d", 3, 4, 7)}, {"bd"}, {{0, 2}}},
        {"two sequences told apart by parity", {appendPart("p", 0, 2, 1), appendPart("Q", 1, 2, 2), appendPart("q", 1, 2, 1)},
         {"pq", "Q"}, {{0}}},
        {"two sequences told apart by count", {appendPart("1", 0, 2, 1), appendPart("B", 1, 3, 1), appendPart("2", 1, 2, 1)},
         {"12", "B"}, {{0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qr::DecodeResult> results = c.in;
        const std::vector<qr::MissingParts> gaps = qr::joinStructuredAppend(results);
        std::vector<std::string> texts;
        for (const qr::DecodeResult& r : results) texts.push_back(r.text);
        EXPECT_EQ(texts, c.texts);
        std::vector<std::vector<int>> missing;
        for (const qr::MissingParts& gap : gaps) missing.push_back(gap.missing);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST(StructuredAppend, AJoinedResultKeepsTheSequenceAndTheFirstPartsPlace) {
    std::vector<qr::DecodeResult> results = {alone("before"), appendPart("b", 2, 3, 0x42), appendPart("a", 1, 3, 0x42)};
    const std::vector<qr::MissingParts> gaps = qr::joinStructuredAppend(results);
    ASSERT_EQ(results.size(), 2u);
    const qr::DecodeResult& joined = results[1];
    EXPECT_EQ(joined.bytes, "ab");
    EXPECT_EQ(joined.segments.size(), 2u);
    EXPECT_EQ(joined.appendCount, 3);
    EXPECT_EQ(joined.appendParity, 0x42);
    EXPECT_EQ(joined.appendIndex, 1);
    EXPECT_EQ(joined.corners[0].x, 2);  // the first part in the list
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].count, 3);
    EXPECT_EQ(gaps[0].parity, 0x42);
    EXPECT_EQ(gaps[0].missing, std::vector<int>{0});
}

}  // namespace
