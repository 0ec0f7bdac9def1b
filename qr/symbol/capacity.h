#pragma once
// Codeword capacity of every QR version and error-correction level, and its split into blocks.
#include "qr/symbol/level.h"

namespace qr {

// Throws std::out_of_range for a version outside 0..40 or a level outside 0..3.
// Version 0 yields zeros.
void lookupCapacity(int version, int level, int& totalCodewords, int& eccPerBlock, int& blockCount);

// Data codewords of one version and level (0 M, 1 L, 2 H, 3 Q).
int dataCodewordCount(int version, int level);

// The blocks of one version and level: the short blocks come first, and the long ones carry
// one data codeword more; every block has the same number of error-correction codewords.
struct BlockLayout {
    int totalCodewords = 0, eccPerBlock = 0, blockCount = 0;
    int dataCodewords = 0;
    int shortLength = 0;  // data codewords of a short block
    int shortBlocks = 0;

    int dataLength(int block) const { return shortLength + (block < shortBlocks ? 0 : 1); }
    // Where the block's data starts in the data codewords taken in order.
    int dataOffset(int block) const { return block * shortLength + (block > shortBlocks ? block - shortBlocks : 0); }
    // Where codeword `index` of the block (data, then error correction) stands in the
    // interleaved sequence.
    int interleavedPosition(int block, int index) const {
        const int length = dataLength(block);
        if (index >= length) return dataCodewords + (index - length) * blockCount + block;
        if (index < shortLength) return index * blockCount + block;
        return shortLength * blockCount + block - shortBlocks;  // the long blocks' last data codeword
    }
};

// Throws std::out_of_range as lookupCapacity does, and for version 0.
BlockLayout blockLayout(int version, int level);

}  // namespace qr
