#pragma once
// Windows metafiles played record by record onto our device (MetaDevice.h).
//
// Where the picture lies and how large it is:
// - a placeable file: its box, in the file's units of which the header
//   gives so many an inch; the box is the window that maps onto the
//   picture, as when the system plays the file into a rectangle, until the
//   file sets a window of its own;
// - any other: the window the file sets (its units taken as pixels of the
//   screen, or as its mapping mode's measure), or where it sets none, the
//   box of what it draws;
// - a file that sets a viewport of its own draws into it: the viewport is
//   the picture.
// A complete enhanced metafile that the file carries in its comments (as
// converters write both) is drawn in its place.

#include <cstddef>

#include "platform/gfx/metafile/MetafileDrawing.h"
#include "platform/gfx/metafile/MetafileRecords.h"

// Draws the records of a Windows metafile the record walk has passed, but
// for those it passes over, at Width x Height pixels, or at its own size at
// 96 pixels per inch when they are 0; a side beyond TMetafile::MaxSide is
// scaled down to fit, the aspect kept; Work gets what it cost. Raises
// EInvalidGraphic for a picture of no size.
TMetafileImage PlayWindowsMetafile(const Byte* Data, const TMetafileWalk& Walk, Integer Width, Integer Height,
                                   TMetafileWork* Work = nullptr);
