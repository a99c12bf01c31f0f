#pragma once
// The translation of a metafile into an image: the record walk, then the C
// libraries that draw the records. Those libraries keep state of their own
// and fail in ways no walk can foresee, so the program runs this in a helper
// process of ours; the fuzz target and the tests call it in-process.

#include <cstddef>
#include <vector>

#include "platform/rtl/System.h"

// What a metafile looks like at its own size.
struct TMetafileImage {
    Integer Width = 0;
    Integer Height = 0;
    // Premultiplied 0xAARRGGBB, Width * Height of them, the top row first;
    // what the picture leaves undrawn is transparent.
    std::vector<Cardinal> Pixels;
};

// True for the bytes of an enhanced metafile, false for anything else.
bool IsEnhancedMetafile(const Byte* Data, std::size_t Size);

// Checks the records of a Windows or an enhanced metafile and draws it at its
// own size at 96 pixels per inch; a picture with a side beyond
// TMetafile::MaxSide is drawn scaled down to fit, its aspect kept (Width and
// Height are then the scaled image's). Raises EInvalidGraphic naming what is
// wrong for bytes that are neither kind, that a record check or a translator
// refuses, or that draw no picture (a side of no pixels).
TMetafileImage TranslateMetafile(const Byte* Data, std::size_t Size);
