#include "app/status.h"

namespace tesmo {

ui::TextId statusTextEntry(StatusState state) {
    switch (state) {
    case ImageCopied: return ui::StatusImageCopied;
    case PngSaved: return ui::StatusPngSaved;
    case TextTooLong: return ui::StatusTextTooLong;
    case ScanDecoded: return ui::StatusScanDecoded;
    case ScanFailed: return ui::StatusScanFailed;
    case TextCopied: return ui::StatusTextCopied;
    case NoImage: return ui::StatusNoImage;
    case UnreadableFile: return ui::StatusUnreadableFile;
    case NoCodeInImage: return ui::StatusNoCodeInImage;
    default: return ui::StatusReady;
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
