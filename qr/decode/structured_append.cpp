#include <algorithm>
#include <utility>

#include "qr/decode/decode.h"

namespace qr {

std::vector<MissingParts> joinStructuredAppend(std::vector<DecodeResult>& results, const TextOptions& options) {
    std::vector<MissingParts> incomplete;
    std::vector<DecodeResult> out;
    std::vector<char> used(results.size(), 0);
    for (std::size_t first = 0; first < results.size(); ++first) {
        if (used[first]) continue;
        const DecodeResult& lead = results[first];
        if (lead.appendCount <= 0 || lead.appendIndex < 0) {
            out.push_back(std::move(results[first]));
            continue;
        }
        // One part for each position: the first seen.
        std::vector<const DecodeResult*> parts(static_cast<std::size_t>(lead.appendCount), nullptr);
        for (std::size_t i = first; i < results.size(); ++i) {
            const DecodeResult& r = results[i];
            if (used[i] || r.appendCount != lead.appendCount || r.appendParity != lead.appendParity) continue;
            used[i] = 1;
            if (r.appendIndex >= 0 && r.appendIndex < lead.appendCount && !parts[static_cast<std::size_t>(r.appendIndex)])
                parts[static_cast<std::size_t>(r.appendIndex)] = &r;
        }
        DecodeResult joined;
        joined.model = lead.model;
        joined.version = lead.version;
        joined.level = lead.level;
        joined.mask = lead.mask;
        joined.mirrored = lead.mirrored;
        joined.corners = lead.corners;
        joined.appendCount = lead.appendCount;
        joined.appendParity = lead.appendParity;
        MissingParts gap{lead.appendCount, lead.appendParity, {}};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const DecodeResult* part = parts[k];
            if (!part) {
                gap.missing.push_back(static_cast<int>(k));
                continue;
            }
            if (joined.appendIndex < 0) {
                joined.appendIndex = static_cast<int>(k);
                joined.fnc1 = part->fnc1;
                joined.applicationIndicator = part->applicationIndicator;
                joined.symbologyId = part->symbologyId;
            }
            joined.bytes += part->bytes;
            joined.segments.insert(joined.segments.end(), part->segments.begin(), part->segments.end());
            for (int eci : part->ecis)
                if (std::find(joined.ecis.begin(), joined.ecis.end(), eci) == joined.ecis.end()) joined.ecis.push_back(eci);
        }
        // Characters can be split between parts, so the text is converted from the whole.
        convertText(joined, options);
        out.push_back(std::move(joined));
        if (!gap.missing.empty()) incomplete.push_back(std::move(gap));
    }
    results = std::move(out);
    return incomplete;
}

}  // namespace qr
