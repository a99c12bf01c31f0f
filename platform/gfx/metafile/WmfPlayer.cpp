#include "platform/gfx/metafile/WmfPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Metafile.h"
#include "platform/gfx/NumText.h"
#include "platform/gfx/metafile/EmfPlayer.h"
#include "platform/gfx/metafile/MetafileDrawing.h"
#include "platform/gfx/metafile/MetaDevice.h"
#include "platform/gfx/metafile/MetafileRecords.h"
#include "platform/gfx/metafile/WmfText.h"
#include "platform/rtl/ByteFields.h"
#include "platform/rtl/Exceptions.h"

namespace {

using byte_fields::S16;
using byte_fields::U16;
using byte_fields::U32;
using namespace metafile_format;

// A file without the placeable header says nothing of its size but its
// window, which is taken as the screen's pixels, as office suites take it,
// up to this width.
constexpr double MaxOwnWidth = 1024;

// One record: its bytes, the six of size and function first. Fields past
// its end read as 0: the walk has checked every count and bitmap against
// the record, and a field a record leaves out is drawn as the system
// draws it, from nothing.
struct TRecord {
    const Byte* P = nullptr;
    std::size_t Size = 0;
    Cardinal Function = 0;

    // The i-th 16-bit parameter, signed and unsigned.
    double W(std::size_t i) const { return 6 + 2 * i + 2 <= Size ? S16(P + 6 + 2 * i) : 0; }
    Cardinal U(std::size_t i) const { return 6 + 2 * i + 2 <= Size ? U16(P + 6 + 2 * i) : 0; }
    Cardinal U32At(std::size_t i) const { return 6 + 2 * i + 4 <= Size ? U32(P + 6 + 2 * i) : 0; }
    // Bytes from the i-th parameter on.
    const Byte* At(std::size_t i) const { return P + std::min(Size, 6 + 2 * i); }
    std::size_t Left(std::size_t i) const { return Size > 6 + 2 * i ? Size - 6 - 2 * i : 0; }
    // Parameters the record holds.
    std::size_t Words() const { return Size > 6 ? (Size - 6) / 2 : 0; }
};

// What the scan of a file finds before it is drawn: how it maps itself and
// an enhanced metafile it may carry.
struct TFacts {
    bool Window = false, WindowExtent = false;
    TMetaPoint WinOrg{0, 0}, WinExt{1, 1};
    bool Viewport = false;
    TMetaPoint VpOrg{0, 0}, VpExt{1, 1};
    Integer MapMode = 1;
    // The chunks of an enhanced metafile in comments, and what they promise.
    std::vector<Byte> Emf;
    Int64 EmfSize = -1;
    bool EmfBroken = false;
};

// The comment that carries part of an enhanced metafile:
//   OFFSET SIZE DESCRIPTION (from the escape's parameters)
//   0      2    escape function, 15 (a comment)
//   2      2    bytes of comment
//   4      4    "WMFC"
//   8      4    comment type, 1
//   12     4    version, 0x00010000
//   16     2    checksum
//   18     4    flags, 0
//   22     4    comment records that carry the metafile
//   26     4    bytes of the metafile in this record
//   30     4    bytes of it in the records after this one
//   34     4    bytes of the whole metafile
//   38     ...  this record's part
constexpr Cardinal CommentKey = 0x43464D57;  // "WMFC"

void GatherEmbedded(const TRecord& r, TFacts& f) {
    if (r.U(0) != 15 || r.Left(0) < 38 || U32(r.At(2)) != CommentKey || U32(r.At(4)) != 1) return;
    const Byte* p = r.At(0);
    const std::size_t part = U32(p + 26), whole = U32(p + 34), left = U32(p + 30);
    if (f.EmfBroken) return;
    if (f.EmfSize < 0) f.EmfSize = Int64(whole);
    if (Int64(whole) != f.EmfSize || part > r.Left(0) - 38 || whole > TMetafile::MaxFileSize ||
        f.Emf.size() + part > whole || f.Emf.size() + part + left != whole) {
        f.EmfBroken = true;
        return;
    }
    f.Emf.insert(f.Emf.end(), p + 38, p + 38 + part);
}

class TWmfPlayer {
public:
    TWmfPlayer(const Byte* Data, const TMetafileWalk& Walk, TMetaDevice& Device, TFacts* Facts)
        : FData(Data), FSize(Walk.Size), FWalk(Walk), D(Device), FFacts(Facts) {}

    void Play() {
        const std::size_t base = FSize >= 4 && U32(FData) == PlaceableKey ? PlaceableSize : 0;
        D.SetTableSize(U16(FData + base + 10));
        for (std::size_t at = base + WmfHeaderSize; at + 6 <= FSize;) {
            TRecord r;
            r.P = FData + at;
            r.Size = std::min<std::size_t>(std::size_t(U32(r.P)) * 2, FSize - at);
            r.Function = U16(r.P + 4);
            if (r.Function == 0 || r.Size < 6) break;
            if (!FWalk.Passes(at)) Record(r);
            at += r.Size;
        }
    }

private:
    TMetaPoint Point(const TRecord& r, std::size_t i) const { return {r.W(i + 1), r.W(i)}; }  // y, x
    TMetaRect Box(const TRecord& r, std::size_t i) const {
        // bottom, right, top, left
        return {r.W(i + 3), r.W(i + 2), r.W(i + 1), r.W(i)};
    }

    std::vector<TMetaPoint> Points(const Byte* p, std::size_t count) const {
        std::vector<TMetaPoint> out(count);
        for (std::size_t i = 0; i < count; ++i) out[i] = {double(S16(p + 4 * i)), double(S16(p + 4 * i + 2))};
        return out;
    }

    // The picture's mapping is the one in effect when it first draws:
    // files set a placeholder (a window of 1 x 1) before their own.
    void Note(bool Window, bool Extent, const TRecord& r) {
        if (!FFacts || (Extent && (r.W(0) == 0 || r.W(1) == 0))) return;
        const bool drawn = !D.Empty();
        if (Window) {
            if (!FFacts->Window || (Extent && !FFacts->WindowExtent) || !drawn) {
                FFacts->WinOrg = D.WindowOrg();
                FFacts->WinExt = D.WindowExt();
            }
            FFacts->Window = true;
            FFacts->WindowExtent |= Extent;
        } else if (!FFacts->Viewport || !drawn) {
            if (Extent) {
                FFacts->Viewport = true;
                FFacts->VpExt = {r.W(1), r.W(0)};
            } else {
                FFacts->VpOrg = {r.W(1), r.W(0)};
            }
        }
    }

    // Face names are ANSI, read in its code page.
    static std::string FaceName(const Byte* p, std::size_t size) {
        std::string face(reinterpret_cast<const char*>(p), size);
        face.resize(std::strlen(face.c_str()));
        return FaceNameUtf8(TextToUnicode(face, 0, ""));
    }

    std::shared_ptr<const TDib> Dib(const TRecord& r, std::size_t At, bool PaletteIndices) const {
        if (At >= r.Size) return nullptr;
        TDibData d;
        d.Info = r.P + At;
        d.InfoSize = r.Size - At;
        d.PaletteIndices = PaletteIndices;
        d.Palette = &D.Palette();
        return RecordBitmap(d);
    }

    // A bitmap record's source rectangle, measured from the top left. The
    // records that copy a device's bitmap measure it so; those that draw a
    // bitmap of their own (StretchDIB, SetDIBitsToDevice) measure a bitmap
    // stored from the bottom up from its bottom.
    static TMetaRect SourceRect(const TDib& Dib, double X, double Y, double W, double H, bool FromBottom) {
        const double top = FromBottom ? Dib.Height - Y - H : Y;
        return {X, top, X + W, top + H};
    }

    static bool BottomUp(const TRecord& r, std::size_t At) {
        return At + 12 <= r.Size && U32(r.P + At) != 12 && byte_fields::S32(r.P + At + 8) > 0;
    }

    void Blt(TMetaPoint At, double W, double H, std::shared_ptr<const TDib> Source, TMetaRect From, Cardinal Rop) {
        TMetaBlt b;
        b.Dest = {At.X, At.Y, At.X + W, At.Y + H};
        b.Source = std::move(Source);
        b.SourceRect = From;
        b.Rop = Rop;
        D.Blt(b);
    }

    void Text(TMetaPoint At, const std::string& Bytes, std::vector<double> Dx, Cardinal Options, TMetaRect Rect) {
        TMetaText t;
        t.At = At;
        const TMetaFont& font = D.Font();
        t.Text = TextToUnicode(Bytes, font.CharSet, font.Face, &Dx);
        t.Dx = std::move(Dx);
        t.Options = Options;
        t.Rect = Rect;
        D.Text(t);
    }

    TMetaRegion Region(const TRecord& r) const {
        // next in chain, object type, object count (4), region size,
        // scan count, largest scan, bounding box (4 words), then the scans:
        // a count of x coordinates, top, bottom, the pairs, the count again.
        TMetaRegion region;
        const std::size_t scans = r.U(5);
        std::size_t w = 11;
        for (std::size_t s = 0; s < scans && w + 3 <= r.Words(); ++s) {
            const std::size_t count = r.U(w);
            const double top = r.W(w + 1), bottom = r.W(w + 2);
            for (std::size_t k = 0; k + 1 < count && w + 3 + k + 1 < r.Words(); k += 2)
                region.Rects.push_back({r.W(w + 3 + k), top, r.W(w + 3 + k + 1), bottom});
            w += 3 + count + 1;
        }
        if (scans == 0 && r.Words() >= 11) region.Rects.push_back({r.W(7), r.W(8), r.W(9), r.W(10)});
        return region;
    }

    void Record(const TRecord& r);

    const Byte* FData;
    std::size_t FSize;
    const TMetafileWalk& FWalk;
    TMetaDevice& D;
    TFacts* FFacts;
};

void TWmfPlayer::Record(const TRecord& r) {
    switch (r.Function) {
    // ---- state
    case 0x001E: D.Save(); break;
    case 0x0127: D.Restore(Integer(r.W(0))); break;
    case 0x0102: D.SetBkMode(Integer(r.U(0))); break;
    case 0x0103:
        // Pixels of the device the file was made on mean nothing here: the
        // picture is mapped onto whatever it is drawn at, as the programs
        // that embed such files set the mapping before they play them.
        D.SetMapMode(r.U(0) == 1 ? 8 : Integer(r.U(0)));
        if (FFacts) FFacts->MapMode = D.MapMode();
        break;
    case 0x0104: D.SetRop2(Integer(r.U(0))); break;
    case 0x0106: D.SetPolyFillMode(Integer(r.U(0))); break;
    case 0x0107: D.SetStretchBltMode(Integer(r.U(0))); break;
    case 0x0108: D.SetTextCharExtra(r.W(0)); break;
    case 0x012E: D.SetTextAlign(r.U(0)); break;
    case 0x0201: D.SetBkColor(r.U32At(0)); break;
    case 0x0209: D.SetTextColor(r.U32At(0)); break;
    case 0x020A: D.SetTextJustification(r.W(1), Integer(r.W(0))); break;
    // ---- mapping
    case 0x020B:
        D.SetWindowOrg(r.W(1), r.W(0));
        Note(true, false, r);
        break;
    case 0x020C:
        D.SetWindowExt(r.W(1), r.W(0));
        Note(true, true, r);
        break;
    case 0x020D:
        D.SetViewportOrg(r.W(1), r.W(0));
        Note(false, false, r);
        break;
    case 0x020E:
        D.SetViewportExt(r.W(1), r.W(0));
        Note(false, true, r);
        break;
    case 0x020F: D.OffsetWindowOrg(r.W(1), r.W(0)); break;
    case 0x0211: D.OffsetViewportOrg(r.W(1), r.W(0)); break;
    case 0x0400: D.ScaleWindowExt(r.W(3), r.W(2), r.W(1), r.W(0)); break;
    case 0x0412: D.ScaleViewportExt(r.W(3), r.W(2), r.W(1), r.W(0)); break;
    // ---- objects
    case 0x02FA: {  // CreatePenIndirect: style, width (x, y), colour
        TMetaPen pen;
        pen.Style = r.U(0);
        pen.Width = std::abs(r.W(1));
        pen.Color = r.U32At(3) & 0xFFFFFF;
        D.PutPen(D.FreeHandle(), pen);
        break;
    }
    case 0x02FC: {  // CreateBrushIndirect: style, colour, hatch
        TMetaBrush brush;
        brush.Style = r.U(0);
        brush.Color = r.U32At(1) & 0xFFFFFF;
        brush.Hatch = r.U(3);
        if (brush.Style >= BS_PATTERN && brush.Style != BS_INDEXED) brush.Style = BS_SOLID;  // patterns need a bitmap
        D.PutBrush(D.FreeHandle(), brush);
        break;
    }
    case 0x02FB: {  // CreateFontIndirect
        TMetaFont font;
        font.Height = r.W(0);
        font.Width = std::abs(r.W(1));
        font.Escapement = r.W(2);
        font.Weight = Integer(r.W(4));
        const Byte* flags = r.At(5);
        if (r.Left(5) >= 8) {
            font.Italic = flags[0] != 0;
            font.Underline = flags[1] != 0;
            font.StrikeOut = flags[2] != 0;
            font.CharSet = flags[3];
        }
        if (r.Left(9) > 0) font.Face = FaceName(r.At(9), std::min<std::size_t>(r.Left(9), 32));
        D.PutFont(D.FreeHandle(), font);
        break;
    }
    case 0x00F7: {  // CreatePalette: start, count, entries (red, green, blue, flags)
        TMetaPalette palette;
        const std::size_t count = std::min<std::size_t>(r.U(1), r.Left(2) / 4);
        for (std::size_t i = 0; i < count; ++i) palette.Entries.push_back(U32(r.At(2) + 4 * i) & 0xFFFFFF);
        D.PutPalette(D.FreeHandle(), palette);
        break;
    }
    case 0x0037:  // SetPaletteEntries of the selected palette
        break;
    case 0x06FF: D.PutRegion(D.FreeHandle(), Region(r)); break;
    case 0x0142: {  // DIBCreatePatternBrush: style, colour usage, bitmap
        // The plain pattern kind keeps its style: a monochrome one is then
        // drawn in the text and background colours, as bitmaps of the
        // device are; any other style is the bitmap's own colours.
        TMetaBrush brush;
        brush.Style = r.U(0) == BS_PATTERN ? BS_PATTERN : BS_DIBPATTERN;
        brush.Pattern = Dib(r, 10, r.U(0) != BS_PATTERN && r.U(1) == 1);
        D.PutBrush(D.FreeHandle(), brush);
        break;
    }
    case 0x01F9: {  // CreatePatternBrush: an old bitmap's header, 18 bytes unused, its rows
        TMetaBrush brush;
        brush.Style = BS_PATTERN;
        if (r.Size >= 6 + 14 + 18) {
            std::vector<Byte> bitmap(r.P + 6, r.P + 16);
            bitmap.insert(bitmap.end(), r.P + 6 + 14 + 18, r.P + r.Size);
            brush.Pattern = RecordOldBitmap(bitmap.data(), bitmap.size(), 0, 0xFFFFFF);
        }
        D.PutBrush(D.FreeHandle(), brush);
        break;
    }
    case 0x012D: D.Select(Integer(r.U(0))); break;
    case 0x01F0: D.Delete(Integer(r.U(0))); break;
    case 0x0234: D.SelectPalette(Integer(r.U(0))); break;
    // ---- drawing
    case 0x0214: D.MoveTo(Point(r, 0)); break;
    case 0x0213: D.LineTo(Point(r, 0)); break;
    case 0x0325:
    case 0x0324: {
        const std::size_t count = std::min<std::size_t>(r.U(0), r.Left(1) / 4);
        const std::vector<TMetaPoint> points = Points(r.At(1), count);
        if (r.Function == 0x0325)
            D.Polyline(points);
        else
            D.Polygon(points);
        break;
    }
    case 0x0538: {  // PolyPolygon: polygon count, each one's point count, the points
        const std::size_t polygons = std::min<std::size_t>(r.U(0), r.Words());
        std::vector<std::vector<TMetaPoint>> all;
        std::size_t at = 1 + polygons;
        for (std::size_t i = 0; i < polygons; ++i) {
            const std::size_t count = std::min<std::size_t>(r.U(1 + i), r.Left(at) / 4);
            all.push_back(Points(r.At(at), count));
            at += 2 * count;
        }
        D.PolyPolygon(all);
        break;
    }
    case 0x041B: D.Rectangle(Box(r, 0)); break;
    case 0x0418: D.Ellipse(Box(r, 0)); break;
    case 0x061C: D.RoundRect(Box(r, 2), r.W(1), r.W(0)); break;
    case 0x0817:
    case 0x081A:
    case 0x0830: {  // Arc, Pie, Chord: end (y, x), start (y, x), box
        const TMetaDevice::TArcKind kind = r.Function == 0x0817   ? TMetaDevice::TArcKind::Arc
                                           : r.Function == 0x081A ? TMetaDevice::TArcKind::Pie
                                                                  : TMetaDevice::TArcKind::Chord;
        D.Arc(kind, Box(r, 4), Point(r, 2), Point(r, 0));
        break;
    }
    case 0x041F: D.SetPixel(Point(r, 2), r.U32At(0)); break;
    case 0x0521: {  // TextOut: length, text (padded to a word), y, x
        const std::size_t length = std::min<std::size_t>(r.U(0), r.Left(1));
        const std::size_t after = 1 + (length + 1) / 2;
        Text(Point(r, after), std::string(reinterpret_cast<const char*>(r.At(1)), length), {}, 0, {});
        break;
    }
    case 0x0A32: {  // ExtTextOut: y, x, length, options, [rectangle], text, [advances]
        const std::size_t length = r.U(2);
        const Cardinal options = r.U(3);
        std::size_t at = 4;
        TMetaRect rect;
        if (options & 0x0006) {
            rect = {r.W(4), r.W(5), r.W(6), r.W(7)};
            at = 8;
        }
        const std::size_t bytes = std::min(length, r.Left(at));
        const std::string text(reinterpret_cast<const char*>(r.At(at)), bytes);
        std::vector<double> dx;
        const std::size_t dxAt = at + (bytes + 1) / 2;
        for (std::size_t i = 0; i < bytes && dxAt + i < r.Words(); ++i) dx.push_back(r.W(dxAt + i));
        if (dx.size() != bytes) dx.clear();
        Text(Point(r, 0), text, std::move(dx), options, rect);
        break;
    }
    // ---- bitmaps
    case 0x061D: {  // PatBlt: operation, height, width, y, x
        Blt({r.W(5), r.W(4)}, r.W(3), r.W(2), nullptr, {}, r.U32At(0));
        break;
    }
    case 0x0940:  // DIBBitBlt: operation, source y, x, [unused], height, width, y, x, bitmap
    case 0x0922: {  // BitBlt of an old bitmap, the same fields
        const bool none = r.Size == 24;
        const std::size_t o = none ? 1 : 0;
        const TMetaPoint at{r.W(7 + o), r.W(6 + o)};
        const double w = r.W(5 + o), h = r.W(4 + o);
        if (none) {
            Blt(at, w, h, nullptr, {}, r.U32At(0));
            break;
        }
        std::shared_ptr<const TDib> dib =
            r.Function == 0x0940 ? Dib(r, 22, false)
                                 : RecordOldBitmap(r.At(8), r.Left(8), D.TextColor(), D.BkColor());
        if (dib) Blt(at, w, h, dib, SourceRect(*dib, r.W(3), r.W(2), w, h, false), r.U32At(0));
        break;
    }
    case 0x0B41:  // DIBStretchBlt: operation, source h, w, y, x, [unused], height, width, y, x, bitmap
    case 0x0B23: {
        const bool none = r.Size == 28;
        const std::size_t o = none ? 1 : 0;
        const TMetaPoint at{r.W(9 + o), r.W(8 + o)};
        const double w = r.W(7 + o), h = r.W(6 + o);
        if (none) {
            Blt(at, w, h, nullptr, {}, r.U32At(0));
            break;
        }
        std::shared_ptr<const TDib> dib =
            r.Function == 0x0B41 ? Dib(r, 26, false)
                                 : RecordOldBitmap(r.At(10), r.Left(10), D.TextColor(), D.BkColor());
        if (dib)
            Blt(at, w, h, dib, SourceRect(*dib, r.W(5), r.W(4), r.W(3), r.W(2), false),
                r.U32At(0));
        break;
    }
    case 0x0F43: {  // StretchDIB: operation, usage, source h, w, y, x, height, width, y, x, bitmap
        std::shared_ptr<const TDib> dib = Dib(r, 28, r.U(2) == 1);
        if (!dib) break;
        Blt({r.W(10), r.W(9)}, r.W(8), r.W(7), dib, SourceRect(*dib, r.W(6), r.W(5), r.W(4), r.W(3), BottomUp(r, 28)),
            r.U32At(0));
        break;
    }
    case 0x0D33: {  // SetDIBitsToDevice: usage, scan count, first scan, source y, x, height, width, y, x, bitmap
        std::shared_ptr<const TDib> dib = Dib(r, 24, r.U(0) == 1);
        if (!dib) break;
        const double w = r.W(6), h = r.W(5);
        Blt({r.W(8), r.W(7)}, w, h, dib, SourceRect(*dib, r.W(4), r.W(3), w, h, BottomUp(r, 24)), 0x00CC0020);
        break;
    }
    // ---- regions and clipping
    case 0x0415: D.ExcludeClipRect(Box(r, 0)); break;
    case 0x0416: D.IntersectClipRect(Box(r, 0)); break;
    case 0x0220: D.OffsetClipRegion(r.W(1), r.W(0)); break;
    case 0x012C:
        if (const TMetaRegion* region = D.Region(Integer(r.U(0))))
            D.SelectClipRegion(*region, 5);
        else
            D.SelectClipRegion(TMetaRegion{}, 5);
        break;
    case 0x0228:
        if (const TMetaRegion* region = D.Region(Integer(r.U(0))))
            if (const TMetaBrush* brush = D.Brush(Integer(r.U(1)))) D.FillRegion(*region, *brush);
        break;
    case 0x0429:
        if (const TMetaRegion* region = D.Region(Integer(r.U(0))))
            if (const TMetaBrush* brush = D.Brush(Integer(r.U(1)))) D.FrameRegion(*region, *brush, r.W(3), r.W(2));
        break;
    case 0x012B:
        if (const TMetaRegion* region = D.Region(Integer(r.U(0)))) D.PaintRegion(*region);
        break;
    case 0x012A:
        if (const TMetaRegion* region = D.Region(Integer(r.U(0)))) D.InvertRegion(*region);
        break;
    case 0x0626:
        if (FFacts) GatherEmbedded(r, *FFacts);
        break;
    default: break;
    }
}

// The picture's own size in pixels and its frame in device units, for a
// file without the placeable header.
struct TPlacement {
    double Width = 0, Height = 0;
    TMetaRect Frame;
};

// Millimetres of one unit of a fixed mapping mode, or 0 for the others.
double UnitMm(Integer MapMode) {
    switch (MapMode) {
    case 2: return 0.1;
    case 3: return 0.01;
    case 4: return 0.254;
    case 5: return 0.0254;
    case 6: return 25.4 / 1440;
    default: return 0;
    }
}

}  // namespace

TMetafileImage PlayWindowsMetafile(const Byte* Data, const TMetafileWalk& Walk, Integer Width, Integer Height,
                                   TMetafileWork* Work) {
    const std::size_t Size = Walk.Size;
    // The scan: how the file maps itself, what it draws where (in logical
    // units, the scan's mapping being none), and whether it carries an
    // enhanced metafile.
    TFacts facts;
    TMetaDevice scan(nullptr, {});
    scan.SetResolution(ScreenDpi / 25.4, ScreenDpi / 25.4);
    scan.SetMapMode(8);
    TWmfPlayer(Data, Walk, scan, &facts).Play();
    if (!facts.EmfBroken && facts.EmfSize > 0 && Int64(facts.Emf.size()) == facts.EmfSize &&
        IsEnhancedMetafile(facts.Emf.data(), facts.Emf.size())) {
        try {
            const TMetafileWalk carried = CheckEnhancedMetafileRecords(facts.Emf.data(), facts.Emf.size());
            return PlayEnhancedMetafile(facts.Emf.data(), carried, Width, Height, Work);
        } catch (const EInvalidGraphic&) {
            // A damaged copy: the file's own records stand.
        }
    }

    // The picture in logical units, and its own size.
    // A placeable box of no width or height says nothing of the picture;
    // the window the file sets stands in for it when there is one.
    const bool placeable = Size >= PlaceableSize && U32(Data) == PlaceableKey &&
                           !(facts.WindowExtent && (S16(Data + 6) == S16(Data + 10) || S16(Data + 8) == S16(Data + 12)));
    const double mm = UnitMm(facts.MapMode);
    const double unit = mm > 0 ? mm * ScreenDpi / 25.4 : 1;  // pixels of a logical unit
    double ownWidth = 0, ownHeight = 0;
    TMetaRect logical;
    bool measured = false;
    if (placeable) {
        const double l = S16(Data + 6), t = S16(Data + 8), r = S16(Data + 10), b = S16(Data + 12);
        const double inch = U16(Data + 14);
        if (inch == 0) throw EInvalidGraphic("Metafile: a placeable Windows metafile of 0 units per inch");
        ownWidth = std::abs(r - l) * ScreenDpi / inch;
        ownHeight = std::abs(b - t) * ScreenDpi / inch;
        logical = {l, t, r, b};
    } else if (facts.Viewport) {
        ownWidth = std::abs(facts.VpExt.X);
        ownHeight = std::abs(facts.VpExt.Y);
        logical = {facts.WinOrg.X, facts.WinOrg.Y, facts.WinOrg.X + facts.WinExt.X, facts.WinOrg.Y + facts.WinExt.Y};
    } else if (facts.WindowExtent) {
        ownWidth = std::abs(facts.WinExt.X) * unit;
        ownHeight = std::abs(facts.WinExt.Y) * unit;
        logical = {facts.WinOrg.X, facts.WinOrg.Y, facts.WinOrg.X + facts.WinExt.X, facts.WinOrg.Y + facts.WinExt.Y};
    } else if (!scan.Empty()) {
        // The box of what is drawn, its last unit counted in, as the
        // bounds of a picture are.
        logical = scan.Bounds();
        logical.Right += 1;
        logical.Bottom += 1;
        ownWidth = logical.Width();
        ownHeight = logical.Height();
        measured = true;
    }
    if (!placeable && ownWidth > MaxOwnWidth) {
        // Such a window is of units far finer than the screen's pixels.
        ownHeight *= MaxOwnWidth / ownWidth;
        ownWidth = MaxOwnWidth;
    }
    TMetafileImage image = MakeMetafileImage(ownWidth, ownHeight, Width, Height);

    // Where the picture lies on the device: the file's viewport when it
    // sets one; under a fixed mapping mode, where that mode puts the
    // window (or what the scan saw drawn); else the picture at its own
    // size, onto which the window maps as the embedding programs map it.
    const double w = std::max(ownWidth, 1e-9), h = std::max(ownHeight, 1e-9);
    TMetaRect frame{0, 0, w, h};
    if (facts.Viewport) {
        frame = {facts.VpOrg.X, facts.VpOrg.Y, facts.VpOrg.X + facts.VpExt.X, facts.VpOrg.Y + facts.VpExt.Y};
    } else if (mm > 0 && !placeable) {
        if (measured) {
            frame = logical;
        } else {
            const double y = unit * (facts.MapMode >= 2 ? -1 : 1);
            frame = {0, 0, (logical.Right - logical.Left) * unit, (logical.Bottom - logical.Top) * y};
        }
    }
    if (frame.Width() < 0) std::swap(frame.Left, frame.Right);
    if (frame.Height() < 0) std::swap(frame.Top, frame.Bottom);
    TMetaDevice device(&image, frame);
    device.SetResolution(ScreenDpi / 25.4, ScreenDpi / 25.4);
    device.LeaveOutBoxEdges();
    device.SetMapMode(8);
    if (logical.Width() != 0 && logical.Height() != 0 && !(mm > 0 && measured)) {
        device.SetWindowOrg(logical.Left, logical.Top);
        device.SetWindowExt(logical.Width(), logical.Height());
        device.SetViewportExt(w, h);
    }
    TWmfPlayer(Data, Walk, device, nullptr).Play();
    if (Work) *Work = device.Work();
    return image;
}
