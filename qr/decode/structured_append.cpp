#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "qr/decode/decode.h"
#include "qr/symbol/mode.h"

namespace qr {
namespace {

bool isPart(const DecodeResult& r) {
    return r.appendCount > 0 && r.appendCount <= kMaxAppendSymbols && r.appendIndex >= 0 && r.appendIndex < r.appendCount;
}

bool samePart(const DecodeResult& a, const DecodeResult& b) {
    return a.appendIndex == b.appendIndex && a.bytes == b.bytes;
}

// One part for every position whose bytes XOR to the parity, preferring parts seen earlier;
// empty when no choice of the candidates does. Positions hold indexes into results.
std::vector<std::size_t> completeSet(const std::vector<DecodeResult>& results,
                                     const std::vector<std::vector<std::size_t>>& candidates, int parity) {
    const std::size_t count = candidates.size();
    // reachable[k][x]: the positions from k on can XOR to x.
    std::vector<std::array<bool, 256>> reachable(count + 1);
    for (auto& row : reachable) row.fill(false);
    reachable[count][0] = true;
    for (std::size_t k = count; k-- > 0;)
        for (const std::size_t c : candidates[k]) {
            const int own = appendParity(results[c].bytes);
            for (int x = 0; x < 256; ++x)
                if (reachable[k + 1][x]) reachable[k][x ^ own] = true;
        }
    if (!reachable[0][parity & 0xff]) return {};
    std::vector<std::size_t> chosen;
    int needed = parity & 0xff;
    for (std::size_t k = 0; k < count; ++k)
        for (const std::size_t c : candidates[k]) {
            const int rest = needed ^ appendParity(results[c].bytes);
            if (!reachable[k + 1][rest]) continue;
            chosen.push_back(c);
            needed = rest;
            break;
        }
    return chosen;
}

struct PartSet {
    std::vector<std::size_t> members;  // indexes into the results, by position; npos where missing
    bool whole = false;                // every position found and the parity checked
};

constexpr std::size_t none = static_cast<std::size_t>(-1);

DecodeResult joinParts(const std::vector<DecodeResult>& results, const PartSet& set, std::size_t lead,
                       const TextOptions& options) {
    const DecodeResult& first = results[lead];
    DecodeResult joined;
    joined.model = first.model;
    joined.version = first.version;
    joined.level = first.level;
    joined.mask = first.mask;
    joined.mirrored = first.mirrored;
    joined.corners = first.corners;
    joined.appendCount = first.appendCount;
    joined.appendParity = first.appendParity;
    for (std::size_t k = 0; k < set.members.size(); ++k) {
        if (set.members[k] == none) continue;
        const DecodeResult& part = results[set.members[k]];
        if (joined.appendIndex < 0) {
            joined.appendIndex = static_cast<int>(k);
            joined.fnc1 = part.fnc1;
            joined.applicationIndicator = part.applicationIndicator;
            joined.symbologyId = part.symbologyId;
        }
        joined.bytes += part.bytes;
        joined.segments.insert(joined.segments.end(), part.segments.begin(), part.segments.end());
        for (int eci : part.ecis)
            if (std::find(joined.ecis.begin(), joined.ecis.end(), eci) == joined.ecis.end()) joined.ecis.push_back(eci);
    }
    // Characters can be split between parts, so the text is converted from the whole.
    convertText(joined, options);
    return joined;
}

}  // namespace

std::vector<MissingParts> joinStructuredAppend(std::vector<DecodeResult>& results, const TextOptions& options,
                                               std::vector<std::size_t>* origins) {
    // Parts grouped by count and parity, in the order the groups were first seen.
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!isPart(results[i])) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<std::size_t>& g) {
            return results[g[0]].appendCount == results[i].appendCount &&
                   results[g[0]].appendParity == results[i].appendParity;
        });
        if (group == groups.end()) groups.push_back({i});
        else group->push_back(i);
    }

    std::vector<PartSet> sets;
    std::vector<char> dropped(results.size(), 0);  // a second sighting of a part already placed
    for (const std::vector<std::size_t>& group : groups) {
        const std::size_t count = static_cast<std::size_t>(results[group[0]].appendCount);
        const int parity = results[group[0]].appendParity;
        std::vector<char> taken(results.size(), 0);
        std::vector<std::size_t> placed;
        // First every whole message the parts make, each checked against the parity.
        for (;;) {
            std::vector<std::vector<std::size_t>> candidates(count);
            for (const std::size_t i : group)
                if (!taken[i]) candidates[static_cast<std::size_t>(results[i].appendIndex)].push_back(i);
            const std::vector<std::size_t> chosen = completeSet(results, candidates, parity);
            if (chosen.empty()) break;
            for (const std::size_t i : chosen) taken[i] = 1;
            placed.insert(placed.end(), chosen.begin(), chosen.end());
            sets.push_back({chosen, true});
        }
        // The rest: sequences with parts missing, or parts that fail their parity together.
        const std::size_t firstRest = sets.size();
        for (const std::size_t i : group) {
            if (taken[i]) continue;
            const bool seen = std::any_of(placed.begin(), placed.end(), [&](std::size_t p) { return samePart(results[p], results[i]); });
            placed.push_back(i);
            if (seen) {
                dropped[i] = 1;
                continue;
            }
            const std::size_t position = static_cast<std::size_t>(results[i].appendIndex);
            std::size_t s = firstRest;
            while (s < sets.size() && sets[s].members[position] != none) ++s;
            if (s == sets.size()) sets.push_back({std::vector<std::size_t>(count, none), false});
            sets[s].members[position] = i;
        }
    }

    // Where each result goes: the set it belongs to, and whether it stands for the set.
    std::vector<std::size_t> setOf(results.size(), none);
    for (std::size_t s = 0; s < sets.size(); ++s)
        for (const std::size_t i : sets[s].members)
            if (i != none) setOf[i] = s;

    std::vector<MissingParts> gaps;
    std::vector<DecodeResult> out;
    std::vector<std::size_t> from;
    std::vector<char> written(sets.size(), 0);
    std::vector<std::size_t> gapOf(sets.size(), none);
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (dropped[i]) continue;
        const std::size_t s = setOf[i];
        if (s == none) {
            out.push_back(std::move(results[i]));
            from.push_back(i);
            continue;
        }
        const PartSet& set = sets[s];
        const bool complete = std::find(set.members.begin(), set.members.end(), none) == set.members.end();
        if (complete && !set.whole) {
            // Every position is there but the bytes do not make the message: no message is made up.
            if (gapOf[s] == none) {
                gapOf[s] = gaps.size();
                gaps.push_back({results[i].appendCount, results[i].appendParity, {}, true, {}});
            }
            gaps[gapOf[s]].results.push_back(out.size());
            out.push_back(std::move(results[i]));
            from.push_back(i);
            continue;
        }
        if (written[s]) continue;
        written[s] = 1;
        if (!complete) {
            MissingParts gap{results[i].appendCount, results[i].appendParity, {}, false, {out.size()}};
            for (std::size_t k = 0; k < set.members.size(); ++k)
                if (set.members[k] == none) gap.missing.push_back(static_cast<int>(k));
            gaps.push_back(std::move(gap));
        }
        out.push_back(joinParts(results, set, i, options));
        from.push_back(i);
    }
    results = std::move(out);
    if (origins) *origins = std::move(from);
    return gaps;
}

}  // namespace qr
