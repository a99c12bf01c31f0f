#pragma once
// The device both metafile players draw on: the drawing state of the other
// desktop's graphics interface (mapping modes, window and viewport, world
// transform, the selected pen, brush, font and palette, clipping, paths,
// saved states) and the drawing itself, onto an image of ours.
//
// Three coordinate spaces, as that interface has them:
//   logical  what records give; the world transform (enhanced metafiles)
//            and the page mapping (window to viewport by the mapping mode)
//            turn it into
//   device   the file's own device: an enhanced metafile's reference
//            device pixels, a Windows metafile's picture at its own size;
//            a fixed transform turns it into
//   image    the pixels of the picture drawn, at whatever size it is asked.
// The players choose where the picture lies in device space (its frame)
// and its size; the device maps that frame onto the image.
//
// A device made without an image only measures: it draws nothing and
// keeps the device-space box of everything the records would draw, which
// sizes a metafile that says nothing of its size.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/MetafileHelper.h"
#include "platform/gfx/metafile/MetafileDrawing.h"
#include "platform/gfx/metafile/Dib.h"

class QImage;
class QPainter;
class QRectF;
class QTransform;

struct TMetaPoint {
    double X = 0;
    double Y = 0;
};

struct TMetaRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
};

// x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy, as the files store it.
struct TMetaXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
};

// Brush styles as the files number them.
enum : Cardinal { BS_SOLID = 0, BS_NULL, BS_HATCHED, BS_PATTERN, BS_INDEXED, BS_DIBPATTERN, BS_DIBPATTERNPT };

// Colours are 0x00BBGGRR, as the files store them.
struct TMetaBrush {
    Cardinal Style = 0;  // BS_*
    Cardinal Color = 0xFFFFFF;
    Cardinal Hatch = 0;
    std::shared_ptr<const TDib> Pattern;
};

struct TMetaPen {
    Cardinal Style = 0;  // PS_* style, end cap, join and type bits
    double Width = 0;    // logical units; 0 and cosmetic pens: one pixel
    Cardinal Color = 0;
    std::vector<double> Dashes;  // PS_USERSTYLE lengths, logical units
    // A geometric pen's brush when it is hatched or a bitmap: its lines are
    // painted with it instead of the colour.
    std::optional<TMetaBrush> Brush;
};

struct TMetaFont {
    double Height = 0;  // logical; below 0 the characters', else the cell's
    double Width = 0;   // average character width, 0 for the usual
    double Escapement = 0;  // tenths of a degree, counterclockwise
    Integer Weight = 0;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    Cardinal CharSet = 1;
    std::string Face;  // UTF-8
    // The stock fonts are the device's own: their sizes are device pixels
    // whatever the mapping.
    bool DeviceSized = false;
};

// A region's rectangles: logical units in a Windows metafile, device units
// in an enhanced one.
struct TMetaRegion {
    std::vector<TMetaRect> Rects;
    bool Device = false;
};

struct TMetaPalette {
    std::vector<Cardinal> Entries;
};

// One text record's text and placement.
struct TMetaText {
    TMetaPoint At;                // logical
    std::u16string Text;          // the characters, already in Unicode
    std::vector<double> Dx;       // advances, logical units, or empty
    Cardinal Options = 0;         // ETO_*
    TMetaRect Rect;               // with ETO_OPAQUE or ETO_CLIPPED
};

// A bitmap record: the source's part (in its pixels, from the top left)
// drawn over the destination (logical) through a raster operation.
struct TMetaBlt {
    TMetaRect Dest;  // Left, Top, Right, Bottom in logical units; may be mirrored
    std::shared_ptr<const TDib> Source;  // null: the brush and destination only
    TMetaRect SourceRect;
    Cardinal Rop = 0x00CC0020;  // SRCCOPY
    // Alpha blending: the source's own alpha (premultiplied) and a constant.
    bool Blend = false;
    bool SourceAlpha = false;
    Integer ConstantAlpha = 255;
    // TransparentBlt: the source colour (0x00BBGGRR) that is not drawn.
    bool KeyColour = false;
    Cardinal Key = 0;
};

// What one file may cost to draw, beyond its bitmaps' pixels (the record
// walk's budget): the pixels its drawing operations cover together.
constexpr Int64 MaxMetafileCoverage = Int64(64) * 4096 * 4096;

// A transparent image of a picture whose own size is OwnWidth x OwnHeight
// pixels, at Width x Height when they are not 0; a side beyond
// TMetafile::MaxSide is scaled down to fit, the aspect kept. Raises
// EInvalidGraphic for a side of no pixels.
TMetafileImage MakeMetafileImage(double OwnWidth, double OwnHeight, Integer Width, Integer Height);

class TMetaDevice {
public:
    // Draws into Image (Width x Height, already made, transparent), the
    // device rectangle Frame filling it. Without an image: measures.
    TMetaDevice(TMetafileImage* Image, const TMetaRect& Frame);
    ~TMetaDevice();
    TMetaDevice(const TMetaDevice&) = delete;
    TMetaDevice& operator=(const TMetaDevice&) = delete;

    // Device pixels per millimetre, for the metric mapping modes.
    void SetResolution(double PixelsPerMmX, double PixelsPerMmY);

    // The system's older drawing mode, the only one a Windows metafile
    // knows: rectangles, ellipses, arcs, chords and pies leave out their
    // right and bottom pixel.
    void LeaveOutBoxEdges();

    // The box of what was drawn, in device units; Empty when nothing was.
    bool Empty() const;
    TMetaRect Bounds() const;

    // ---- mapping
    void SetMapMode(Integer Mode);
    Integer MapMode() const;
    void SetWindowOrg(double X, double Y);
    void SetWindowExt(double X, double Y);
    void SetViewportOrg(double X, double Y);
    void SetViewportExt(double X, double Y);
    void OffsetWindowOrg(double X, double Y);
    void OffsetViewportOrg(double X, double Y);
    void ScaleWindowExt(double XNum, double XDenom, double YNum, double YDenom);
    void ScaleViewportExt(double XNum, double XDenom, double YNum, double YDenom);
    TMetaPoint WindowOrg() const;
    TMetaPoint WindowExt() const;
    void SetWorldTransform(const TMetaXForm& X);
    // Mode 1: identity, 2: X before the transform, 3: after, 4: X alone.
    void ModifyWorldTransform(const TMetaXForm& X, Integer Mode);
    // Logical to device, as the state stands.
    TMetaPoint ToDevice(TMetaPoint P) const;

    // ---- state
    void SetBkMode(Integer Mode);
    void SetBkColor(Cardinal Colour);
    void SetTextColor(Cardinal Colour);
    Cardinal TextColor() const;
    Cardinal BkColor() const;
    void SetTextAlign(Cardinal Align);
    void SetRop2(Integer Rop);
    void SetPolyFillMode(Integer Mode);
    // Bitmaps are stretched smoothly whatever the mode, as office suites
    // show them; justification spreads a line the writer has already laid
    // out with its advances, and is not drawn again.
    void SetStretchBltMode(Integer Mode);
    void SetTextJustification(double Extra, Integer Breaks);
    void SetTextCharExtra(double Extra);
    void SetArcDirection(Integer Direction);
    void SetMiterLimit(double Limit);
    void SetBrushOrg(double X, double Y);
    void Save();
    // Below 0: that many saves back; above: the save of that number.
    void Restore(Integer Which);

    // ---- objects: a table of handles
    void SetTableSize(std::size_t Size);
    // The lowest free handle (Windows metafiles number objects so).
    Integer FreeHandle() const;
    void PutPen(Integer Handle, const TMetaPen& Pen);
    void PutBrush(Integer Handle, const TMetaBrush& Brush);
    void PutFont(Integer Handle, const TMetaFont& Font);
    void PutPalette(Integer Handle, const TMetaPalette& Palette);
    void PutRegion(Integer Handle, const TMetaRegion& Region);
    // Anything else that takes a handle (colour spaces, for one).
    void PutOther(Integer Handle);
    void Select(Integer Handle);
    void SelectStock(Integer Stock);
    void Delete(Integer Handle);
    // Palette entries of a palette handle.
    void SetPaletteEntries(Integer Handle, std::size_t Start, const std::vector<Cardinal>& Entries);
    void SelectPalette(Integer Handle);
    const std::vector<Cardinal>& Palette() const;
    // Set straight, for the records that bring their own.
    void SetPen(const TMetaPen& Pen);
    void SetBrush(const TMetaBrush& Brush);
    const TMetaFont& Font() const;

    // ---- drawing
    void MoveTo(TMetaPoint P);
    void LineTo(TMetaPoint P);
    TMetaPoint CurrentPosition() const;
    void Polyline(const std::vector<TMetaPoint>& Points);
    void PolylineTo(const std::vector<TMetaPoint>& Points);
    void Polygon(const std::vector<TMetaPoint>& Points);
    void PolyPolygon(const std::vector<std::vector<TMetaPoint>>& Polygons);
    void PolyPolyline(const std::vector<std::vector<TMetaPoint>>& Lines);
    void PolyBezier(const std::vector<TMetaPoint>& Points);
    void PolyBezierTo(const std::vector<TMetaPoint>& Points);
    // Points with their kinds (PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, and
    // PT_CLOSEFIGURE 1 with them).
    void PolyDraw(const std::vector<TMetaPoint>& Points, const std::vector<Byte>& Kinds);
    void Rectangle(const TMetaRect& Box);
    void RoundRect(const TMetaRect& Box, double CornerWidth, double CornerHeight);
    void Ellipse(const TMetaRect& Box);
    enum class TArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(TArcKind Kind, const TMetaRect& Box, TMetaPoint Start, TMetaPoint End);
    void AngleArc(TMetaPoint Centre, double Radius, double StartDegrees, double SweepDegrees);
    void SetPixel(TMetaPoint P, Cardinal Colour);
    void Text(const TMetaText& Text);
    void Blt(const TMetaBlt& Blt);

    // ---- regions and clipping
    void FillRegion(const TMetaRegion& Region, const TMetaBrush& Brush);
    void FrameRegion(const TMetaRegion& Region, const TMetaBrush& Brush, double Width, double Height);
    void InvertRegion(const TMetaRegion& Region);
    void PaintRegion(const TMetaRegion& Region);
    // The region of a handle, for the Windows metafile's records.
    const TMetaRegion* Region(Integer Handle) const;
    const TMetaBrush* Brush(Integer Handle) const;
    // Mode: RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5; a
    // region of no rectangles with RGN_COPY takes the clip away.
    void SelectClipRegion(const TMetaRegion& Region, Integer Mode);
    void IntersectClipRect(const TMetaRect& Box);
    void ExcludeClipRect(const TMetaRect& Box);
    void OffsetClipRegion(double X, double Y);
    void SetMetaRegion();

    // ---- paths
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(Integer Mode);
    void WidenPath();

    // What the drawing has cost so far; beyond MaxMetafileCoverage pixels
    // covered it raises EInvalidGraphic.
    TMetafileWork Work() const;

    // ---- for the second kind of records (EmfPlusPlayer.h), which keeps a
    // drawing state of its own and draws onto the same picture: the
    // picture and its painter (null when measuring), device space onto
    // the picture, and what a drawing covers (image pixels), for the
    // budgets and the measure.
    QImage* Picture();
    QPainter* Painter();
    QTransform DeviceToImage() const;
    void Spend(const QRectF& ImageBounds);

    struct TImpl;

private:
    std::unique_ptr<TImpl> F;
};
