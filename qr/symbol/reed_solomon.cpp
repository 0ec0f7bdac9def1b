#include "qr/symbol/reed_solomon.h"

#include <array>
#include <cstddef>

namespace qr {

std::vector<std::uint8_t> rsGenerator(int n) {
    std::vector<std::uint8_t> coefficients(static_cast<std::size_t>(n), 0);
    coefficients.at(static_cast<std::size_t>(n - 1)) = 1;
    std::uint8_t root = 1;
    for (int pass = 0; pass < n; ++pass) {
        for (std::size_t j = 0; j < coefficients.size(); ++j) {
            coefficients[j] = gfMultiply(root, coefficients[j]);
            if (j + 1 < coefficients.size()) coefficients[j] ^= coefficients[j + 1];
        }
        root = gfMultiply(root, 2);
    }
    return coefficients;
}

namespace {

// Lanes for the products of one division step; every QR block has at most 30 ECC codewords.
constexpr std::size_t kLanes = 32;

}  // namespace

std::vector<std::uint8_t> rsRemainder(const std::vector<std::uint8_t>& data,
                                      const std::vector<std::uint8_t>& generator) {
    const std::size_t n = generator.size();
    std::vector<std::uint8_t> remainder(n, 0);
    if (n == 0) return remainder;
    if (n > kLanes) {
        for (std::uint8_t b : data) {
            const std::uint8_t factor = b ^ remainder[0];
            for (std::size_t j = 0; j + 1 < n; ++j) remainder[j] = remainder[j + 1] ^ gfMultiply(factor, generator[j]);
            remainder[n - 1] = gfMultiply(factor, generator[n - 1]);
        }
        return remainder;
    }
    std::uint8_t gen[kLanes] = {};
    std::uint8_t rem[kLanes + 1] = {};
    for (std::size_t j = 0; j < n; ++j) gen[j] = generator[j];
    for (std::uint8_t b : data) {
        const unsigned factor = b ^ rem[0];
        // gfMultiply(factor, gen[j]) for all lanes at once: the same bit-serial steps,
        // lane by lane over a fixed width so the compiler can vectorise them.
        std::uint8_t product[kLanes] = {};
        for (int i = 7; i >= 0; --i) {
            const std::uint8_t select = static_cast<std::uint8_t>(0u - ((factor >> i) & 1u));
            for (std::size_t j = 0; j < kLanes; ++j) {
                const std::uint8_t z = product[j];
                // Written with byte-wide operations (add, signed compare) that SIMD units have.
                const std::uint8_t overflow = static_cast<std::int8_t>(z) < 0 ? 0x1D : 0;
                product[j] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(z + z) ^ overflow ^ (gen[j] & select));
            }
        }
        // Lanes at and past n hold zero products, so rem[n - 1] receives rem[n] = 0.
        for (std::size_t j = 0; j < kLanes; ++j) rem[j] = rem[j + 1] ^ product[j];
    }
    for (std::size_t j = 0; j < n; ++j) remainder[j] = rem[j];
    return remainder;
}

const std::vector<std::uint8_t>& blockGenerator(int n) {
    static const std::array<std::vector<std::uint8_t>, 31> generators = [] {
        std::array<std::vector<std::uint8_t>, 31> g;
        for (int k = 1; k <= 30; ++k) g[static_cast<std::size_t>(k)] = rsGenerator(k);
        return g;
    }();
    return generators.at(static_cast<std::size_t>(n));
}

namespace {

// Exp/log tables for division; the encoder only multiplies and needs none.
struct Field {
    std::array<std::uint8_t, 512> exp{};
    std::array<int, 256> log{};
    constexpr Field() {
        unsigned x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x);
            log[x] = i;
            x <<= 1;
            if (x & 0x100u) x ^= 0x11Du;
        }
        for (int i = 255; i < 512; ++i) exp[static_cast<std::size_t>(i)] = exp[static_cast<std::size_t>(i - 255)];
    }
};

constexpr Field field;

std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
    if (a == 0 || b == 0) return 0;
    return field.exp[static_cast<std::size_t>(field.log[a] + field.log[b])];
}

std::uint8_t divide(std::uint8_t a, std::uint8_t b) {  // b != 0
    if (a == 0) return 0;
    return field.exp[static_cast<std::size_t>(field.log[a] + 255 - field.log[b])];
}

std::uint8_t power(int e) { return field.exp[static_cast<std::size_t>(((e % 255) + 255) % 255)]; }

// p(x) with coefficients lowest degree first.
std::uint8_t evaluate(const std::vector<std::uint8_t>& p, std::uint8_t x) {
    std::uint8_t y = 0;
    for (std::size_t i = p.size(); i-- > 0;) y = static_cast<std::uint8_t>(mul(y, x) ^ p[i]);
    return y;
}

// Products y * a^i for the first syndromes, one row per i: the syndromes of every sampled
// grid's first block are taken, so these products are the decoder's most frequent arithmetic.
constexpr int kTabledRoots = 32;
struct RootProducts {
    std::uint8_t rows[kTabledRoots][256] = {};
    RootProducts() {
        for (int i = 0; i < kTabledRoots; ++i)
            for (int y = 0; y < 256; ++y) rows[i][y] = mul(static_cast<std::uint8_t>(y), power(i));
    }
};

// Syndromes S_i = c(a^i); all zero for a valid codeword.
bool syndromes(const std::vector<std::uint8_t>& block, int eccCount, std::vector<std::uint8_t>& s) {
    s.assign(static_cast<std::size_t>(eccCount), 0);
    if (eccCount <= kTabledRoots) {
        static const RootProducts products;
        // Horner's rule for all syndromes at once, codeword by codeword.
        std::uint8_t* out = s.data();
        for (std::uint8_t c : block)
            for (int i = 0; i < eccCount; ++i) out[i] = static_cast<std::uint8_t>(products.rows[i][out[i]] ^ c);
    } else {
        for (int i = 0; i < eccCount; ++i) {
            const std::uint8_t x = power(i);
            std::uint8_t y = 0;
            for (std::uint8_t c : block) y = static_cast<std::uint8_t>(mul(y, x) ^ c);
            s[static_cast<std::size_t>(i)] = y;
        }
    }
    for (std::uint8_t y : s)
        if (y) return false;
    return true;
}

}  // namespace

bool correctBlock(std::vector<std::uint8_t>& block, int eccCount) {
    const int n = static_cast<int>(block.size());
    if (eccCount <= 0 || n > 255 || eccCount > n) return false;
    std::vector<std::uint8_t> s;
    if (syndromes(block, eccCount, s)) return true;

    // Berlekamp-Massey: error locator lambda(x), lowest degree first.
    std::vector<std::uint8_t> lambda{1}, prev{1};
    int degree = 0, gap = 1;
    std::uint8_t prevDiscrepancy = 1;
    for (int k = 0; k < eccCount; ++k) {
        std::uint8_t d = s[static_cast<std::size_t>(k)];
        for (int i = 1; i <= k && i < static_cast<int>(lambda.size()); ++i)
            d ^= mul(lambda[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(k - i)]);
        if (d == 0) {
            ++gap;
            continue;
        }
        const std::uint8_t factor = divide(d, prevDiscrepancy);
        std::vector<std::uint8_t> next = lambda;
        if (next.size() < prev.size() + static_cast<std::size_t>(gap)) next.resize(prev.size() + static_cast<std::size_t>(gap), 0);
        for (std::size_t i = 0; i < prev.size(); ++i) next[i + static_cast<std::size_t>(gap)] ^= mul(factor, prev[i]);
        if (2 * degree <= k) {
            prev = lambda;
            degree = k + 1 - degree;
            prevDiscrepancy = d;
            gap = 1;
        } else {
            ++gap;
        }
        lambda = std::move(next);
    }
    while (lambda.size() > 1 && lambda.back() == 0) lambda.pop_back();
    if (static_cast<int>(lambda.size()) - 1 != degree || 2 * degree > eccCount) return false;

    // Chien search over the block's positions only; block[j] is the coefficient of x^(n-1-j).
    // Term j of lambda(a^-p) is lambda_j a^(-jp): its logarithm falls by j from one p to the next.
    std::vector<int> positions;
    std::vector<int> termLog, termStep;
    for (std::size_t j = 0; j < lambda.size(); ++j)
        if (lambda[j]) {
            termLog.push_back(field.log[lambda[j]]);
            termStep.push_back(static_cast<int>(j % 255));
        }
    for (int p = 0; p < n; ++p) {
        std::uint8_t value = 0;
        for (std::size_t t = 0; t < termLog.size(); ++t) {
            value = static_cast<std::uint8_t>(value ^ field.exp[static_cast<std::size_t>(termLog[t])]);
            termLog[t] -= termStep[t];
            if (termLog[t] < 0) termLog[t] += 255;
        }
        if (value == 0) positions.push_back(p);
    }
    if (static_cast<int>(positions.size()) != degree) return false;

    // Forney with first root a^0: e = X * omega(X^-1) / lambda'(X^-1), omega = S * lambda mod x^ecc.
    std::vector<std::uint8_t> omega(static_cast<std::size_t>(eccCount), 0);
    for (int i = 0; i < eccCount; ++i)
        for (int j = 0; j <= i && j < static_cast<int>(lambda.size()); ++j)
            omega[static_cast<std::size_t>(i)] ^= mul(s[static_cast<std::size_t>(i - j)], lambda[static_cast<std::size_t>(j)]);
    std::vector<std::uint8_t> derivative(lambda.size() > 1 ? lambda.size() - 1 : 1, 0);
    for (std::size_t i = 1; i < lambda.size(); i += 2) derivative[i - 1] = lambda[i];

    std::vector<std::uint8_t> corrected = block;
    for (int p : positions) {
        const std::uint8_t xInverse = power(-p);
        const std::uint8_t denominator = evaluate(derivative, xInverse);
        if (denominator == 0) return false;
        const std::uint8_t magnitude = mul(power(p), divide(evaluate(omega, xInverse), denominator));
        if (magnitude == 0) return false;
        corrected[static_cast<std::size_t>(n - 1 - p)] ^= magnitude;
    }
    // A consistent correction leaves a valid codeword; anything else is refused.
    if (!syndromes(corrected, eccCount, s)) return false;
    block = std::move(corrected);
    return true;
}

}  // namespace qr
