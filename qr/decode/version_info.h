#pragma once
// The version information a symbol of version 7 and up carries beside two of its finders.

namespace qr {

// Decodes the version-information word, or returns 0 when it is not within 3 bits of a version 7..40.
int decodeVersionInfo(unsigned word);

}  // namespace qr
