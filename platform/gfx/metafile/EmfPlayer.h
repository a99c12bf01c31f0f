#pragma once
// Enhanced metafiles played record by record onto our device
// (MetaDevice.h). The picture is the header's frame (hundredths of a
// millimetre) on the reference device the header describes, whatever the
// bounds of what the records draw; a file without a frame is its bounds.
// Records of the second kind (in comments) repeat what the plain records
// draw, and are not read.

#include <cstddef>

#include "platform/gfx/metafile/MetafileDrawing.h"
#include "platform/gfx/metafile/MetafileRecords.h"

// Draws the records of an enhanced metafile the record walk has passed
// (Walk.Size: the bytes the header claims), but for those it passes over,
// at Width x Height pixels, or at its own size at 96 pixels per inch when
// they are 0; a side beyond TMetafile::MaxSide is scaled down to fit, the
// aspect kept. Raises EInvalidGraphic for a picture of no size.
TMetafileImage PlayEnhancedMetafile(const Byte* Data, const TMetafileWalk& Walk, Integer Width, Integer Height,
                                    TMetafileWork* Work = nullptr);
