#pragma once
// A video's colour tags: range, matrix, primaries, transfer and chroma siting, as its
// container or decoder tells them. The output carries clip A's.
#include "av_support.h"

namespace tubeoff::media {

struct ColourTags {
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVChromaLocation chromaLocation = AVCHROMA_LOC_UNSPECIFIED;
};

}  // namespace tubeoff::media
