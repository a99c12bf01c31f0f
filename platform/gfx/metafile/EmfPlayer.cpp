#include "platform/gfx/metafile/EmfPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/metafile/EmfPlusPlayer.h"
#include "platform/gfx/metafile/MetaDevice.h"
#include "platform/gfx/metafile/MetafileRecords.h"
#include "platform/gfx/metafile/RasterOps.h"
#include "platform/gfx/metafile/WmfText.h"
#include "platform/rtl/ByteFields.h"
#include "platform/rtl/Exceptions.h"

namespace {

using byte_fields::S16;
using byte_fields::S32;
using byte_fields::U16;
using byte_fields::U32;

constexpr Cardinal StockFlag = 0x80000000;
constexpr Cardinal SrcCopy = 0x00CC0020;

// One record. Fields past its end read as 0: the walk has checked every
// count, string and bitmap against the record.
struct TRecord {
    const Byte* P = nullptr;
    std::size_t Size = 0;
    Cardinal Type = 0;

    Cardinal U(std::size_t At) const { return At + 4 <= Size ? U32(P + At) : 0; }
    double I(std::size_t At) const { return At + 4 <= Size ? S32(P + At) : 0; }
    double F(std::size_t At) const {
        if (At + 4 > Size) return 0;
        const Cardinal bits = U32(P + At);
        float f;
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : 0;
    }
    TMetaPoint Point(std::size_t At) const { return {I(At), I(At + 4)}; }
    TMetaRect Rect(std::size_t At) const { return {I(At), I(At + 4), I(At + 8), I(At + 12)}; }
    TMetaXForm XForm(std::size_t At) const {
        return {F(At), F(At + 4), F(At + 8), F(At + 12), F(At + 16), F(At + 20)};
    }
    bool Has(std::size_t At, std::size_t Bytes) const { return At <= Size && Bytes <= Size - At; }
};

// The record kinds (the ones drawn and the state they keep).
enum : Cardinal {
    EMR_HEADER = 1, EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO, EMR_POLYPOLYLINE,
    EMR_POLYPOLYGON, EMR_SETWINDOWEXTEX, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTEXTEX, EMR_SETVIEWPORTORGEX,
    EMR_SETBRUSHORGEX, EMR_EOF, EMR_SETPIXELV, EMR_SETMAPPERFLAGS, EMR_SETMAPMODE, EMR_SETBKMODE,
    EMR_SETPOLYFILLMODE, EMR_SETROP2, EMR_SETSTRETCHBLTMODE, EMR_SETTEXTALIGN, EMR_SETCOLORADJUSTMENT,
    EMR_SETTEXTCOLOR, EMR_SETBKCOLOR, EMR_OFFSETCLIPRGN, EMR_MOVETOEX, EMR_SETMETARGN, EMR_EXCLUDECLIPRECT,
    EMR_INTERSECTCLIPRECT, EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX, EMR_SAVEDC, EMR_RESTOREDC,
    EMR_SETWORLDTRANSFORM, EMR_MODIFYWORLDTRANSFORM, EMR_SELECTOBJECT, EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT,
    EMR_DELETEOBJECT, EMR_ANGLEARC, EMR_ELLIPSE, EMR_RECTANGLE, EMR_ROUNDRECT, EMR_ARC, EMR_CHORD, EMR_PIE,
    EMR_SELECTPALETTE, EMR_CREATEPALETTE, EMR_SETPALETTEENTRIES, EMR_RESIZEPALETTE, EMR_REALIZEPALETTE,
    EMR_EXTFLOODFILL, EMR_LINETO, EMR_ARCTO, EMR_POLYDRAW, EMR_SETARCDIRECTION, EMR_SETMITERLIMIT, EMR_BEGINPATH,
    EMR_ENDPATH, EMR_CLOSEFIGURE, EMR_FILLPATH, EMR_STROKEANDFILLPATH, EMR_STROKEPATH, EMR_FLATTENPATH,
    EMR_WIDENPATH, EMR_SELECTCLIPPATH, EMR_ABORTPATH,
    EMR_GDICOMMENT = 70, EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN, EMR_EXTSELECTCLIPRGN, EMR_BITBLT,
    EMR_STRETCHBLT, EMR_MASKBLT, EMR_PLGBLT, EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS, EMR_EXTCREATEFONTINDIRECTW,
    EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW, EMR_POLYBEZIER16, EMR_POLYGON16, EMR_POLYLINE16, EMR_POLYBEZIERTO16,
    EMR_POLYLINETO16, EMR_POLYPOLYLINE16, EMR_POLYPOLYGON16, EMR_POLYDRAW16, EMR_CREATEMONOBRUSH,
    EMR_CREATEDIBPATTERNBRUSHPT, EMR_EXTCREATEPEN, EMR_POLYTEXTOUTA, EMR_POLYTEXTOUTW,
    EMR_CREATECOLORSPACE = 99, EMR_CREATECOLORSPACEW = 122,
    EMR_SMALLTEXTOUT = 108, EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118,
};

class TEmfPlayer {
public:
    TEmfPlayer(const Byte* Data, const TMetafileWalk& Walk, TMetaDevice& Device)
        : FData(Data), FSize(Walk.Size), FWalk(Walk), D(Device), FPlus(Device) {}

    void Play() {
        D.SetTableSize(U16(FData + 56));
        for (std::size_t at = U32(FData + 4); at + 8 <= FSize;) {
            TRecord r;
            r.P = FData + at;
            r.Type = U32(r.P);
            r.Size = std::min<std::size_t>(U32(r.P + 4), FSize - at);
            if (r.Size < 8) break;
            if (r.Type == EMR_EOF) break;
            const bool passed = FWalk.Passes(at);
            at += r.Size;
            if (passed) continue;
            // Comments of the second kind: type, size, data size, "EMF+",
            // records. Once the second kind draws, the plain records are
            // its fallback, but for those it hands over to (PlainRecordsDrawn).
            if (r.Type == EMR_GDICOMMENT && r.Has(12, 4) && U32(r.P + 12) == metafile_format::EmfPlusKey) {
                const std::size_t bytes = std::min<std::size_t>(r.U(8), r.Size - 12);
                if (bytes >= 4) FPlus.Comment(r.P + 16, bytes - 4);
                continue;
            }
            if (FPlus.PlainRecordsDrawn()) Record(r);
        }
    }

private:
    std::vector<TMetaPoint> Points(const TRecord& r, std::size_t At, std::size_t Count, bool Small) const {
        const std::size_t size = Small ? 4 : 8;
        Count = r.Has(At, 0) ? std::min(Count, (r.Size - At) / size) : 0;
        std::vector<TMetaPoint> out(Count);
        for (std::size_t i = 0; i < Count; ++i) {
            const Byte* p = r.P + At + i * size;
            out[i] = Small ? TMetaPoint{double(S16(p)), double(S16(p + 2))} : TMetaPoint{double(S32(p)), double(S32(p + 4))};
        }
        return out;
    }

    // Bounds (16 bytes), count, points.
    void Poly(const TRecord& r, bool Small) {
        const std::vector<TMetaPoint> p = Points(r, 28, r.U(24), Small);
        switch (r.Type) {
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16: D.PolyBezier(p); break;
        case EMR_POLYGON:
        case EMR_POLYGON16: D.Polygon(p); break;
        case EMR_POLYLINE:
        case EMR_POLYLINE16: D.Polyline(p); break;
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16: D.PolyBezierTo(p); break;
        default: D.PolylineTo(p); break;
        }
    }

    // Bounds, figure count, point total, each figure's count, the points.
    void PolyPoly(const TRecord& r, bool Small) {
        const std::size_t figures = std::min<std::size_t>(r.U(24), r.Size / 4);
        std::size_t at = 32 + 4 * figures;
        std::vector<std::vector<TMetaPoint>> all;
        for (std::size_t i = 0; i < figures; ++i) {
            const std::size_t count = r.U(32 + 4 * i);
            all.push_back(Points(r, at, count, Small));
            at += all.back().size() * (Small ? 4 : 8);
        }
        if (r.Type == EMR_POLYPOLYGON || r.Type == EMR_POLYPOLYGON16)
            D.PolyPolygon(all);
        else
            D.PolyPolyline(all);
    }

    void PolyDraw(const TRecord& r, bool Small) {
        const std::size_t count = r.U(24);
        const std::vector<TMetaPoint> p = Points(r, 28, count, Small);
        const std::size_t kindsAt = 28 + p.size() * (Small ? 4 : 8);
        std::vector<Byte> kinds;
        for (std::size_t i = 0; i < p.size() && kindsAt + i < r.Size; ++i) kinds.push_back(r.P[kindsAt + i]);
        D.PolyDraw(p, kinds);
    }

    // A bitmap of a record by its four fields (header offset and size,
    // pixels offset and size).
    std::shared_ptr<const TDib> Dib(const TRecord& r, std::size_t Fields, bool PaletteIndices, bool KeepAlpha = false) const {
        const std::size_t infoAt = r.U(Fields), infoSize = r.U(Fields + 4);
        const std::size_t bitsAt = r.U(Fields + 8), bitsSize = r.U(Fields + 12);
        if (infoSize == 0 || !r.Has(infoAt, infoSize) || !r.Has(bitsAt, bitsSize)) return nullptr;
        TDibData d;
        d.Info = r.P + infoAt;
        d.InfoSize = infoSize;
        d.Bits = r.P + bitsAt;
        d.BitsSize = bitsSize;
        d.PaletteIndices = PaletteIndices;
        d.Palette = &D.Palette();
        d.KeepAlpha = KeepAlpha;
        return RecordBitmap(d);
    }

    // Whether a record's bitmap is stored from the bottom up: the old
    // kind always is, the newer ones when their height is positive.
    static bool BottomUp(const TRecord& r, std::size_t Fields) {
        const std::size_t at = r.U(Fields);
        if (!r.Has(at, 12)) return false;
        return U32(r.P + at) == 12 || S32(r.P + at + 8) > 0;
    }

    // The source rectangle of a bitmap record through its source transform
    // (the copy's own scale and offset), in the bitmap's pixels.
    static TMetaRect Source(const TRecord& r, std::size_t XForm, double X, double Y, double W, double H) {
        const TMetaXForm t = r.XForm(XForm);
        const double sx = t.M11 != 0 ? t.M11 : 1, sy = t.M22 != 0 ? t.M22 : 1;
        const double x = X * sx + t.Dx, y = Y * sy + t.Dy;
        return {x, y, x + W * sx, y + H * sy};
    }

    void Blt(const TRecord& r) {
        // bounds, x, y, width, height, operation, source x, y, its transform,
        // its background colour, usage, bitmap fields at 84 [, source size]
        TMetaBlt b;
        const TMetaPoint at = r.Point(24);
        const double w = r.I(32), h = r.I(36);
        b.Dest = {at.X, at.Y, at.X + w, at.Y + h};
        const bool stretched = r.Type != EMR_BITBLT;
        const double sw = stretched ? r.I(100) : w, sh = stretched ? r.I(104) : h;
        switch (r.Type) {
        case EMR_ALPHABLEND: {
            b.Rop = SrcCopy;
            b.Blend = true;
            b.ConstantAlpha = Integer(r.U(40) >> 16 & 0xFF);
            b.SourceAlpha = ((r.U(40) >> 24) & 1) != 0;
            b.Source = Dib(r, 84, r.U(80) == 1, b.SourceAlpha);
            break;
        }
        case EMR_TRANSPARENTBLT:
            b.Rop = SrcCopy;
            b.KeyColour = true;
            b.Key = r.U(40) & 0xFFFFFF;
            b.Source = Dib(r, 84, r.U(80) == 1);
            break;
        default:
            b.Rop = r.U(40);
            b.Source = Dib(r, 84, r.U(80) == 1);
            break;
        }
        if (b.Source) b.SourceRect = Source(r, 52, r.I(44), r.I(48), sw, sh);
        D.Blt(b);
    }

    void MaskBlt(const TRecord& r) {
        // Drawn as its foreground operation over the whole source: the mask
        // picks between two operations, and the background one is almost
        // always "leave the destination".
        TMetaBlt b;
        const TMetaPoint at = r.Point(24);
        const double w = r.I(32), h = r.I(36);
        b.Dest = {at.X, at.Y, at.X + w, at.Y + h};
        b.Rop = r.U(40) & 0x00FFFFFF;
        b.Source = Dib(r, 84, r.U(80) == 1);
        if (b.Source) b.SourceRect = Source(r, 52, r.I(44), r.I(48), w, h);
        D.Blt(b);
    }

    void PlgBlt(const TRecord& r) {
        // Three corners: upper left, upper right, lower left. An upright
        // parallelogram is a rectangle; a turned one is drawn as its box.
        const TMetaPoint a = r.Point(24), b = r.Point(32), c = r.Point(40);
        TMetaBlt blt;
        blt.Dest = {a.X, a.Y, b.X + (c.X - a.X), c.Y + (b.Y - a.Y)};
        blt.Rop = SrcCopy;
        blt.Source = Dib(r, 96, r.U(92) == 1);
        if (blt.Source) blt.SourceRect = Source(r, 64, r.I(48), r.I(52), r.I(56), r.I(60));
        D.Blt(blt);
    }

    void StretchDibits(const TRecord& r, bool Stretched) {
        // bounds, x, y, source x, y, w, h, bitmap fields at 48, usage,
        // then the operation and destination size (StretchDIBits) or the
        // first scan and scan count (SetDIBitsToDevice).
        TMetaBlt b;
        const TMetaPoint at = r.Point(24);
        const double sw = r.I(40), sh = r.I(44);
        const double w = Stretched ? r.I(72) : sw, h = Stretched ? r.I(76) : sh;
        b.Dest = {at.X, at.Y, at.X + w, at.Y + h};
        b.Rop = Stretched ? r.U(68) : SrcCopy;
        b.Source = Dib(r, 48, r.U(64) == 1);
        if (b.Source) {
            // A bitmap stored from the bottom up measures its source from
            // its bottom.
            const double x = r.I(32), y = r.I(36);
            const double top = BottomUp(r, 48) ? b.Source->Height - y - sh : y;
            b.SourceRect = {x, top, x + sw, top + sh};
        } else if (RopUsesSource(b.Rop)) {
            // A source that cannot be read draws nothing.
            return;
        }
        D.Blt(b);
    }

    TMetaRegion Region(const TRecord& r, std::size_t SizeAt, std::size_t DataAt) const {
        // A 32-byte header (size, type, rectangle count, bytes, bounds),
        // then the rectangles.
        TMetaRegion region;
        region.Device = true;
        const std::size_t bytes = r.U(SizeAt);
        if (bytes < 32 || !r.Has(DataAt, bytes)) return region;
        const std::size_t count = std::min<std::size_t>(r.U(DataAt + 8), (bytes - 32) / 16);
        for (std::size_t i = 0; i < count; ++i) region.Rects.push_back(r.Rect(DataAt + 32 + 16 * i));
        return region;
    }

    void Text(const TRecord& r, std::size_t At, bool Wide) {
        // The text's record part: reference point, characters, string
        // offset, options, rectangle, advances offset (offsets from the
        // record's start); the advances, one a character (two with
        // ETO_PDY, whose vertical ones are not drawn).
        TMetaText t;
        t.At = r.Point(At);
        const std::size_t chars = r.U(At + 8), textAt = r.U(At + 12), dxAt = r.U(At + 36);
        t.Options = r.U(At + 16);
        t.Rect = r.Rect(At + 20);
        const bool pdy = (t.Options & 0x2000) != 0;
        if (dxAt != 0 && r.Has(dxAt, chars * (pdy ? 8 : 4)))
            for (std::size_t i = 0; i < chars; ++i) t.Dx.push_back(r.I(dxAt + i * (pdy ? 8 : 4)));
        if (chars > 0 && r.Has(textAt, chars * (Wide ? 2 : 1))) {
            if (Wide) {
                for (std::size_t i = 0; i < chars; ++i) t.Text += char16_t(U16(r.P + textAt + 2 * i));
            } else {
                const TMetaFont& font = D.Font();
                t.Text = TextToUnicode(std::string(reinterpret_cast<const char*>(r.P + textAt), chars), font.CharSet,
                                       font.Face, &t.Dx);
            }
        }
        // A text of glyph indices means nothing without the font file it
        // indexes; its box is still drawn.
        if (t.Options & 0x10) t.Text.clear();
        D.Text(t);
    }

    void SmallText(const TRecord& r) {
        // reference point, characters, options, graphics mode, scales, the
        // rectangle unless ETO_NO_RECT (0x100), the text: a byte a
        // character with ETO_SMALL_CHARS (0x200), else two.
        TMetaText t;
        t.At = r.Point(8);
        const std::size_t chars = r.U(16);
        t.Options = r.U(20);
        std::size_t at = 36;
        if (!(t.Options & 0x100)) {
            t.Rect = r.Rect(36);
            at = 52;
        }
        const bool small = (t.Options & 0x200) != 0;
        if (r.Has(at, chars * (small ? 1 : 2)))
            for (std::size_t i = 0; i < chars; ++i) t.Text += char16_t(small ? r.P[at + i] : U16(r.P + at + 2 * i));
        t.Options &= ~0x310u;
        D.Text(t);
    }

    void Font(const TRecord& r) {
        TMetaFont f;
        f.Height = r.I(12);
        f.Width = std::abs(r.I(16));
        f.Escapement = r.I(20);
        f.Weight = Integer(r.I(28));
        if (r.Has(32, 4)) {
            f.Italic = r.P[32] != 0;
            f.Underline = r.P[33] != 0;
            f.StrikeOut = r.P[34] != 0;
            f.CharSet = r.P[35];
        }
        std::u16string face;
        for (std::size_t i = 0; i < 32 && r.Has(40 + 2 * i, 2); ++i) {
            const char16_t c = char16_t(U16(r.P + 40 + 2 * i));
            if (c == 0) break;
            face += c;
        }
        f.Face = FaceNameUtf8(face);
        D.PutFont(Integer(r.U(8)), f);
    }

    void ExtPen(const TRecord& r) {
        // handle, bitmap fields, style, width, brush style, colour, hatch,
        // style entries
        TMetaPen pen;
        pen.Style = r.U(28);
        pen.Width = r.U(32);
        pen.Color = r.U(40) & 0xFFFFFF;
        const Cardinal brushStyle = r.U(36);
        if (brushStyle == BS_NULL) pen.Style = (pen.Style & ~0xFu) | 5;  // draws nothing
        // A hatched brush, or a bitmap of the pen's own (a plain pattern, or
        // one whose colour field says how its colour table is read).
        if (brushStyle == BS_HATCHED || brushStyle == BS_PATTERN || brushStyle == BS_DIBPATTERN ||
            brushStyle == BS_DIBPATTERNPT) {
            TMetaBrush brush;
            brush.Style = brushStyle == BS_DIBPATTERNPT ? BS_DIBPATTERN : brushStyle;
            brush.Color = pen.Color;
            brush.Hatch = r.U(44);
            if (brushStyle != BS_HATCHED) brush.Pattern = Dib(r, 12, brushStyle != BS_PATTERN && r.U(40) == 1);
            if (brushStyle == BS_HATCHED || brush.Pattern) pen.Brush = brush;
        }
        // A cosmetic pen is one pixel whatever its width says.
        if ((pen.Style & 0x10000) == 0) pen.Width = 0;
        const std::size_t entries = std::min<std::size_t>(r.U(48), 16);
        for (std::size_t i = 0; i < entries; ++i) pen.Dashes.push_back(r.U(52 + 4 * i));
        D.PutPen(Integer(r.U(8)), pen);
    }

    void Gradient(const TRecord& r) {
        // bounds, vertex count, part count, mode, vertices (x, y, red, green,
        // blue, alpha: 16 bytes), then the parts. Drawn as each part's mean
        // colour: the shading itself is left to the eye.
        const std::size_t vertices = r.U(24), parts = r.U(28), mode = r.U(32);
        if (!r.Has(36, vertices * 16)) return;
        const auto vertex = [&](std::size_t i) { return 36 + 16 * i; };
        const auto colour = [&](std::vector<std::size_t> is) {
            double c[3] = {0, 0, 0};
            for (const std::size_t i : is)
                for (int k = 0; k < 3; ++k) c[k] += U16(r.P + vertex(i) + 8 + 2 * k) / 256.0;
            const auto v = [&](int k) { return Cardinal(std::clamp(c[k] / double(is.size()), 0.0, 255.0)); };
            return v(0) | (v(1) << 8) | (v(2) << 16);
        };
        const std::size_t partsAt = 36 + 16 * vertices;
        TMetaPen none;
        none.Style = 5;
        D.Save();
        D.SetPen(none);
        for (std::size_t p = 0; p < parts; ++p) {
            if (mode == 2) {
                if (!r.Has(partsAt + 12 * p, 12)) break;
                const std::size_t a = r.U(partsAt + 12 * p), b = r.U(partsAt + 12 * p + 4), c = r.U(partsAt + 12 * p + 8);
                if (a >= vertices || b >= vertices || c >= vertices) continue;
                TMetaBrush brush;
                brush.Color = colour({a, b, c});
                D.SetBrush(brush);
                D.Polygon({r.Point(vertex(a)), r.Point(vertex(b)), r.Point(vertex(c))});
            } else {
                if (!r.Has(partsAt + 8 * p, 8)) break;
                const std::size_t a = r.U(partsAt + 8 * p), b = r.U(partsAt + 8 * p + 4);
                if (a >= vertices || b >= vertices) continue;
                // A rectangle shaded across or down in bands.
                const TMetaPoint pa = r.Point(vertex(a)), pb = r.Point(vertex(b));
                constexpr int Bands = 32;
                for (int k = 0; k < Bands; ++k) {
                    const double t0 = double(k) / Bands, t1 = double(k + 1) / Bands, tm = (t0 + t1) / 2;
                    Cardinal c = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        const double va = U16(r.P + vertex(a) + 8 + 2 * ch) / 256.0;
                        const double vb = U16(r.P + vertex(b) + 8 + 2 * ch) / 256.0;
                        c |= Cardinal(std::clamp(va + (vb - va) * tm, 0.0, 255.0)) << (8 * ch);
                    }
                    TMetaBrush brush;
                    brush.Color = c;
                    D.SetBrush(brush);
                    if (mode == 0)
                        D.Rectangle({pa.X + (pb.X - pa.X) * t0, pa.Y, pa.X + (pb.X - pa.X) * t1, pb.Y});
                    else
                        D.Rectangle({pa.X, pa.Y + (pb.Y - pa.Y) * t0, pb.X, pa.Y + (pb.Y - pa.Y) * t1});
                }
            }
        }
        D.Restore(-1);
    }

    void Record(const TRecord& r);

    const Byte* FData;
    std::size_t FSize;
    const TMetafileWalk& FWalk;
    TMetaDevice& D;
    TEmfPlusPlayer FPlus;
};

void TEmfPlayer::Record(const TRecord& r) {
    switch (r.Type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO: Poly(r, false); break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: Poly(r, true); break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON: PolyPoly(r, false); break;
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: PolyPoly(r, true); break;
    case EMR_POLYDRAW: PolyDraw(r, false); break;
    case EMR_POLYDRAW16: PolyDraw(r, true); break;
    case EMR_SETWINDOWEXTEX: D.SetWindowExt(r.I(8), r.I(12)); break;
    case EMR_SETWINDOWORGEX: D.SetWindowOrg(r.I(8), r.I(12)); break;
    case EMR_SETVIEWPORTEXTEX: D.SetViewportExt(r.I(8), r.I(12)); break;
    case EMR_SETVIEWPORTORGEX: D.SetViewportOrg(r.I(8), r.I(12)); break;
    case EMR_SETBRUSHORGEX: D.SetBrushOrg(r.I(8), r.I(12)); break;
    case EMR_SETPIXELV: D.SetPixel(r.Point(8), r.U(16)); break;
    case EMR_SETMAPMODE: D.SetMapMode(Integer(r.U(8))); break;
    case EMR_SETBKMODE: D.SetBkMode(Integer(r.U(8))); break;
    case EMR_SETPOLYFILLMODE: D.SetPolyFillMode(Integer(r.U(8))); break;
    case EMR_SETROP2: D.SetRop2(Integer(r.U(8))); break;
    case EMR_SETSTRETCHBLTMODE: D.SetStretchBltMode(Integer(r.U(8))); break;
    case EMR_SETTEXTALIGN: D.SetTextAlign(r.U(8)); break;
    case EMR_SETTEXTCOLOR: D.SetTextColor(r.U(8)); break;
    case EMR_SETBKCOLOR: D.SetBkColor(r.U(8)); break;
    case EMR_OFFSETCLIPRGN: D.OffsetClipRegion(r.I(8), r.I(12)); break;
    case EMR_MOVETOEX: D.MoveTo(r.Point(8)); break;
    case EMR_SETMETARGN: D.SetMetaRegion(); break;
    case EMR_EXCLUDECLIPRECT: D.ExcludeClipRect(r.Rect(8)); break;
    case EMR_INTERSECTCLIPRECT: D.IntersectClipRect(r.Rect(8)); break;
    case EMR_SCALEVIEWPORTEXTEX: D.ScaleViewportExt(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case EMR_SCALEWINDOWEXTEX: D.ScaleWindowExt(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case EMR_SAVEDC: D.Save(); break;
    case EMR_RESTOREDC: D.Restore(Integer(r.I(8))); break;
    case EMR_SETWORLDTRANSFORM: D.SetWorldTransform(r.XForm(8)); break;
    case EMR_MODIFYWORLDTRANSFORM: D.ModifyWorldTransform(r.XForm(8), Integer(r.U(32))); break;
    case EMR_SELECTOBJECT: {
        const Cardinal handle = r.U(8);
        if (handle & StockFlag)
            D.SelectStock(Integer(handle & ~StockFlag));
        else
            D.Select(Integer(handle));
        break;
    }
    case EMR_CREATEPEN: {
        TMetaPen pen;
        pen.Style = r.U(12);
        pen.Width = std::abs(r.I(16));
        pen.Color = r.U(24) & 0xFFFFFF;
        D.PutPen(Integer(r.U(8)), pen);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        TMetaBrush brush;
        brush.Style = r.U(12);
        brush.Color = r.U(16) & 0xFFFFFF;
        brush.Hatch = r.U(20);
        if (brush.Style >= BS_PATTERN && brush.Style != BS_INDEXED) brush.Style = BS_SOLID;
        D.PutBrush(Integer(r.U(8)), brush);
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        TMetaBrush brush;
        brush.Style = r.Type == EMR_CREATEMONOBRUSH ? BS_PATTERN : BS_DIBPATTERN;
        brush.Pattern = Dib(r, 16, r.U(12) == 1);
        D.PutBrush(Integer(r.U(8)), brush);
        break;
    }
    case EMR_EXTCREATEPEN: ExtPen(r); break;
    case EMR_EXTCREATEFONTINDIRECTW: Font(r); break;
    case EMR_CREATEPALETTE: {
        TMetaPalette palette;
        const std::size_t count = std::min<std::size_t>(r.Has(14, 2) ? U16(r.P + 14) : 0, r.Size / 4);
        for (std::size_t i = 0; i < count && r.Has(16 + 4 * i, 4); ++i) palette.Entries.push_back(r.U(16 + 4 * i) & 0xFFFFFF);
        D.PutPalette(Integer(r.U(8)), palette);
        break;
    }
    case EMR_SETPALETTEENTRIES: {
        std::vector<Cardinal> entries;
        for (std::size_t i = 0; i < r.U(16) && r.Has(20 + 4 * i, 4); ++i) entries.push_back(r.U(20 + 4 * i) & 0xFFFFFF);
        D.SetPaletteEntries(Integer(r.U(8)), r.U(12), entries);
        break;
    }
    case EMR_CREATECOLORSPACE:
    case EMR_CREATECOLORSPACEW: D.PutOther(Integer(r.U(8))); break;
    case EMR_SELECTPALETTE: {
        const Cardinal handle = r.U(8);
        if (handle & StockFlag)
            D.SelectStock(Integer(handle & ~StockFlag));
        else
            D.SelectPalette(Integer(handle));
        break;
    }
    case EMR_DELETEOBJECT: D.Delete(Integer(r.U(8))); break;
    case EMR_ANGLEARC: D.AngleArc(r.Point(8), r.U(16), r.F(20), r.F(24)); break;
    case EMR_ELLIPSE: D.Ellipse(r.Rect(8)); break;
    case EMR_RECTANGLE: D.Rectangle(r.Rect(8)); break;
    case EMR_ROUNDRECT: D.RoundRect(r.Rect(8), r.I(24), r.I(28)); break;
    case EMR_ARC: D.Arc(TMetaDevice::TArcKind::Arc, r.Rect(8), r.Point(24), r.Point(32)); break;
    case EMR_CHORD: D.Arc(TMetaDevice::TArcKind::Chord, r.Rect(8), r.Point(24), r.Point(32)); break;
    case EMR_PIE: D.Arc(TMetaDevice::TArcKind::Pie, r.Rect(8), r.Point(24), r.Point(32)); break;
    case EMR_ARCTO: D.Arc(TMetaDevice::TArcKind::ArcTo, r.Rect(8), r.Point(24), r.Point(32)); break;
    case EMR_LINETO: D.LineTo(r.Point(8)); break;
    case EMR_SETARCDIRECTION: D.SetArcDirection(Integer(r.U(8))); break;
    case EMR_SETMITERLIMIT: {
        // A float by the interface, an integer in some writers' files.
        const double f = r.F(8);
        D.SetMiterLimit(f >= 1 ? f : double(r.U(8)));
        break;
    }
    case EMR_BEGINPATH: D.BeginPath(); break;
    case EMR_ENDPATH: D.EndPath(); break;
    case EMR_CLOSEFIGURE: D.CloseFigure(); break;
    case EMR_FILLPATH: D.FillPath(); break;
    case EMR_STROKEANDFILLPATH: D.StrokeAndFillPath(); break;
    case EMR_STROKEPATH: D.StrokePath(); break;
    case EMR_WIDENPATH: D.WidenPath(); break;
    case EMR_SELECTCLIPPATH: D.SelectClipPath(Integer(r.U(8))); break;
    case EMR_ABORTPATH: D.AbortPath(); break;
    case EMR_FILLRGN:
        if (const TMetaBrush* brush = D.Brush(Integer(r.U(28)))) D.FillRegion(Region(r, 24, 32), *brush);
        break;
    case EMR_FRAMERGN:
        if (const TMetaBrush* brush = D.Brush(Integer(r.U(28))))
            D.FrameRegion(Region(r, 24, 40), *brush, r.I(32), r.I(36));
        break;
    case EMR_INVERTRGN: D.InvertRegion(Region(r, 24, 28)); break;
    case EMR_PAINTRGN: D.PaintRegion(Region(r, 24, 28)); break;
    case EMR_EXTSELECTCLIPRGN: D.SelectClipRegion(Region(r, 8, 16), Integer(r.U(12))); break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: Blt(r); break;
    case EMR_MASKBLT: MaskBlt(r); break;
    case EMR_PLGBLT: PlgBlt(r); break;
    case EMR_SETDIBITSTODEVICE: StretchDibits(r, false); break;
    case EMR_STRETCHDIBITS: StretchDibits(r, true); break;
    case EMR_EXTTEXTOUTA: Text(r, 36, false); break;
    case EMR_EXTTEXTOUTW: Text(r, 36, true); break;
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW: {
        const std::size_t count = std::min<std::size_t>(r.U(36), r.Size / 40);
        for (std::size_t i = 0; i < count; ++i) Text(r, 40 + 40 * i, r.Type == EMR_POLYTEXTOUTW);
        break;
    }
    case EMR_SMALLTEXTOUT: SmallText(r); break;
    case EMR_GRADIENTFILL: Gradient(r); break;
    default: break;
    }
}

}  // namespace

TMetafileImage PlayEnhancedMetafile(const Byte* Data, const TMetafileWalk& Walk, Integer Width, Integer Height,
                                    TMetafileWork* Work) {
    const TEmfHeader header = ReadEnhancedMetafileHeader(Data);
    // The reference device's pixels per millimetre.
    const auto perMm = [&](int i) {
        if (header.DeviceMicrometres[i] > 0 && header.DevicePixels[i] > 0)
            return double(header.DevicePixels[i]) * 1000 / double(header.DeviceMicrometres[i]);
        if (header.DeviceMillimetres[i] > 0 && header.DevicePixels[i] > 0)
            return double(header.DevicePixels[i]) / double(header.DeviceMillimetres[i]);
        return ScreenDpi / 25.4;
    };
    const double mmX = perMm(0), mmY = perMm(1);
    const double fw = double(header.Frame[2] - header.Frame[0]), fh = double(header.Frame[3] - header.Frame[1]);
    double ownWidth = fw * ScreenDpi / 2540, ownHeight = fh * ScreenDpi / 2540;
    // The frame is inclusive, as the bounds are: its last device pixel is
    // the picture's.
    TMetaRect frame{header.Frame[0] / 100.0 * mmX, header.Frame[1] / 100.0 * mmY, header.Frame[2] / 100.0 * mmX + 1,
                    header.Frame[3] / 100.0 * mmY + 1};
    if (!(ownWidth >= 0.5 && ownHeight >= 0.5)) {
        // No frame: the bounds, inclusive, are the picture.
        frame = {double(header.Bounds[0]), double(header.Bounds[1]), double(header.Bounds[2] + 1),
                 double(header.Bounds[3] + 1)};
        ownWidth = frame.Width() * ScreenDpi / 25.4 / mmX;
        ownHeight = frame.Height() * ScreenDpi / 25.4 / mmY;
    }
    TMetafileImage image = MakeMetafileImage(ownWidth, ownHeight, Width, Height);
    TMetaDevice device(&image, frame);
    device.SetResolution(mmX, mmY);
    TEmfPlayer(Data, Walk, device).Play();
    if (Work) *Work = device.Work();
    return image;
}
