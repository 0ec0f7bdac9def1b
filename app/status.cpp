#include "app/status.h"

namespace tesmo {

int statusTextEntry(StatusState state) {
    switch (state) {
    case ImageCopied: return 8;
    case PngSaved: return 10;
    case TextTooLong: return 13;
    case ScanDecoded: return 11;
    case ScanFailed: return 12;
    case TextCopied: return 9;
    default: return 7;
    }
}

StatusState statusAfterEdit(StatusState state) {
    return state == ScanDecoded ? state : Ready;
}

StatusState statusAfterEncoding(StatusState state, bool encoded) {
    if (!encoded) return TextTooLong;
    return state == TextTooLong ? Ready : state;
}

}  // namespace tesmo
