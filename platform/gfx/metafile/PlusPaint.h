#pragma once
// Shapes filled with a paint that is not one opaque colour (a colour with
// alpha, a gradient, a texture, an image), mixed into the picture pixel by
// pixel. The toolkit's rasterizer splits such fills, and every image it
// draws scaled, turned or with opacity, across a pool of threads that it
// starts on demand; a drawing helper under an address-space limit must
// start none. What the toolkit still does here (a shape's coverage, in an
// opaque colour onto an image of ours) it does on the calling thread; the
// paint and the mixing are ours.

#include <cstddef>
#include <vector>

#include "platform/gfx/metafile/MetaDevice.h"

class QImage;
class QPainterPath;
class QTransform;

// What a shape is filled with: premultiplied 0xAARRGGBB colours of Count
// pixels of row Y from X on (each pixel's centre).
class TPlusPaint {
public:
    virtual ~TPlusPaint() = default;
    virtual void Row(int X, int Y, int Count, Cardinal* Out) const = 0;
};

// A colour, premultiplied.
class TColourPaint : public TPlusPaint {
public:
    explicit TColourPaint(Cardinal Premultiplied) : FColour(Premultiplied) {}
    void Row(int X, int Y, int Count, Cardinal* Out) const override;

private:
    Cardinal FColour;
};

// A bitmap seen through a map from image pixels to its own pixels (the
// inverse of where it is drawn), smoothed; a bitmap larger than where it
// lands is averaged down to that size first. Tiled: repeated beyond its
// edges (the 1 bit of Wrap flips alternate tiles across, the 2 bit down),
// else held at its edge pixels.
class TBitmapPaint : public TPlusPaint {
public:
    TBitmapPaint(const TDib& Bitmap, const QTransform& ImageToBitmap, bool Tiled = false, Cardinal Wrap = 0,
                 Cardinal Alpha = 255);
    ~TBitmapPaint() override;
    void Row(int X, int Y, int Count, Cardinal* Out) const override;

private:
    std::vector<Cardinal> FPixels;
    int FWidth = 0, FHeight = 0;
    double FM[6];  // image pixel to bitmap pixel, as the transform's fields
    bool FTiled;
    Cardinal FWrap, FAlpha;
};

// Fills Shape (image pixels) into Target within Clip (null: everywhere)
// with Paint, mixed over what is there, or replacing it where Copy.
void FillWithPaint(QImage& Target, const QPainterPath& Shape, const QPainterPath* Clip, const TPlusPaint& Paint,
                   bool Copy, bool Antialias);
