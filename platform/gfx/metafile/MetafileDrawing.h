#pragma once
// A metafile drawn into an image: the record walk, then our players of the
// two kinds (WmfPlayer.h, EmfPlayer.h) onto the toolkit's painter. Drawing
// goes through the toolkit's fonts and rasterizer, whose failure under a
// hostile file no walk can foresee, so the program runs this in a helper
// process of ours; the fuzz target and the tests call it in-process.

#include <cstddef>
#include <vector>

#include "platform/gfx/MetafileHelper.h"

// The resolution a picture has at its own size: the screen's, as the
// writers' system draws it.
constexpr double ScreenDpi = 96;

// True for the bytes of an enhanced metafile, false for anything else.
bool IsEnhancedMetafile(const Byte* Data, std::size_t Size);

// What drawing a picture cost the rasterizer: the pixels its operations
// covered, and how far beyond the picture the shapes handed to it reached
// (the players cut shapes to the picture with its own size around it).
struct TMetafileWork {
    Int64 Coverage = 0;
    double Reach = 0;  // pixels beyond the picture's edges
};

// Checks the records of a Windows or an enhanced metafile and draws it at
// Width x Height pixels, or at its own size (ScreenDpi) when they are 0; a
// size with a side beyond TMetafile::MaxSide is scaled down to fit, its
// aspect kept (Width and Height of the image are then the scaled ones).
// Raises EInvalidGraphic naming what is wrong for bytes that are neither
// kind, that the record walk refuses, or that draw no picture
// (a side of no pixels).
TMetafileImage DrawMetafile(const Byte* Data, std::size_t Size, Integer Width = 0, Integer Height = 0);
// The same, and what it cost.
TMetafileImage DrawMetafile(const Byte* Data, std::size_t Size, Integer Width, Integer Height, TMetafileWork& Work);
