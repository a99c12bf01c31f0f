/*
 * Replays the drawing records of a metafile onto a premultiplied ARGB32 image through QPainter,
 * or, when built without an image, only measures the box of what would be drawn. TMetaDevice
 * forwards its calls to TImpl, which holds the current device state, a stack of saved states and
 * an object table indexed by handle. Each drawing call maps logical coordinates through the world,
 * page and device-to-image transforms, cuts the shape to a guard rectangle around the picture, and
 * charges its covered pixels against a budget. It then paints either straight onto the shared
 * painter or, under any other mixing mode, into a layer that is mixed in afterwards. Between
 * BeginPath and FillPath, StrokePath, WidenPath or SelectClipPath, shapes are collected in image
 * space instead of drawn.
 */
#include "platform/gfx/metafile/MetaDevice.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <variant>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/NumText.h"
#include "platform/gfx/metafile/MetaText.h"
#include "platform/gfx/metafile/RasterOps.h"
#include "platform/gfx/metafile/ShapeCut.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

using num_text::Num;

// Never returns, so callers use it to stop drawing a file at once; the message always carries the
// "Metafile: " prefix.
[[noreturn]] void Bad(const AnsiString& What) { throw EInvalidGraphic("Metafile: " + What); }

// The graphics interface's numbers.
enum : Integer {
    // The mapping modes run from 1 to 8 in this order; SetMapMode refuses anything outside
    // MM_TEXT..MM_ANISOTROPIC.
    MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC
};
enum : Integer { TRANSPARENT = 1, OPAQUE = 2 };
enum : Integer { R2_COPYPEN = 13, R2_NOP = 11 };
enum : Cardinal {
    PS_SOLID = 0, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME, PS_USERSTYLE, PS_ALTERNATE
};
// A pen's style word packs three fields: the low nibble is the dash style, 0xF00 the end cap and
// 0xF000 the join. For example 0x2201 reads as PS_DASH with flat caps and mitred joins.
enum : Cardinal { PS_STYLE_MASK = 0xF, PS_ENDCAP_MASK = 0xF00, PS_JOIN_MASK = 0xF000, PS_GEOMETRIC = 0x10000 };
enum : Cardinal { PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000 };
enum : Integer { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };
enum : Cardinal { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum : Cardinal { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
// Bounds the object table: Put drops handles at or above it, and SetTableSize clamps to it.
constexpr Integer MaxHandles = 65536;
// Saved states beyond the record walk's budget are not kept (the walk
// refuses such files before they are drawn).
constexpr std::size_t MaxStates = 1000;

// Marks a handle as taken by an object this device does not draw with, so FreeHandle skips its
// slot and Select leaves the state alone.
struct TOtherObject {};
using TGdiObject = std::variant<std::monostate, TMetaPen, TMetaBrush, TMetaFont, TMetaPalette, TMetaRegion, TOtherObject>;

// Red sits in the low byte, then green, then blue; the high byte is ignored. 0x0000FF is pure red
// and 0xFF0000 pure blue.
QColor Colour(Cardinal c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Only style and colour are set; every other field keeps TMetaPen's own default.
TMetaPen StockPen(Cardinal Colour, Cardinal Style = PS_SOLID) {
    TMetaPen p;
    p.Style = Style;
    p.Color = Colour;
    return p;
}

TMetaBrush StockBrush(Cardinal Colour, Cardinal Style = BS_SOLID) {
    TMetaBrush b;
    b.Style = Style;
    b.Color = Colour;
    return b;
}

// DeviceSized makes TextOut size these fonts through the device-to-image mapping alone, so the
// world and page mappings do not scale them.
TMetaFont StockFont(const char* Face, double Height) {
    TMetaFont f;
    f.Face = Face;
    f.Height = Height;
    f.Weight = 400;
    f.DeviceSized = true;
    return f;
}

// What a device context holds, and what a save keeps.
struct TState {
    // The defaults are MM_TEXT with unit extents, a black solid pen, a white solid brush, Arial
    // 16, no palette, black text on an opaque white background, and copy-pen mixing.
    Integer MapMode = MM_TEXT;
    TMetaPoint WinOrg{0, 0}, WinExt{1, 1}, VpOrg{0, 0}, VpExt{1, 1};
    TMetaXForm World;
    TMetaPen Pen = StockPen(0);
    TMetaBrush Brush = StockBrush(0xFFFFFF);
    TMetaFont Font = StockFont("Arial", 16);
    // -1 means no palette: Object finds nothing at a negative handle, so Palette() returns its
    // empty list.
    Integer PaletteHandle = -1;
    Cardinal TextColour = 0, BkColour = 0xFFFFFF;
    Integer BkMode = OPAQUE;
    Cardinal TextAlign = 0;
    Integer Rop2 = R2_COPYPEN;
    // 1 gives odd-even filling and 2 gives winding filling, as read by Draw and SelectClipPath.
    Integer PolyFill = 1;  // ALTERNATE
    double CharExtra = 0;
    TMetaPoint Current;
    // Set by SetArcDirection; Arc reverses its sweep when this is set.
    bool Clockwise = false;
    double MiterLimit = 10;
    TMetaPoint BrushOrg;
    // Clip is the clipping region in image pixels, and an empty optional means unclipped. MetaClip
    // is what SetMetaRegion has folded in; drawing uses the intersection of the two.
    std::optional<QRegion> Clip;
    std::optional<QRegion> MetaClip;
    // While InPath is set, drawing calls append their already-mapped, image-space shapes to Path
    // instead of painting or charging for them.
    bool InPath = false;
    QPainterPath Path;
};

}  // namespace

// TImpl is measuring exactly when Image is null. In that case Target, Painter and ImageRect are
// empty, and DeviceToImage stays the identity, so the measured box is in device units.
struct TMetaDevice::TImpl {
    TMetafileImage* Image = nullptr;
    // Target wraps the image's own pixel buffer, so painting through Painter writes straight into
    // Image->Pixels.
    std::optional<QImage> Target;
    std::optional<QPainter> Painter;
    // Set once by the constructor from the frame; RegionOf also uses it alone for regions given in
    // device units.
    QTransform DeviceToImage;
    // Pixels per millimetre, used only by the fixed mapping modes; SetResolution overrides the
    // screen-based default.
    double PxPerMmX = ScreenDpi / 25.4, PxPerMmY = ScreenDpi / 25.4;
    // Set by LeaveOutBoxEdges, after which DrawnBox trims the right and bottom pixel off boxes.
    bool BoxEdgesLeftOut = false;
    TState S;
    // Filled by Save and popped by Restore; it never holds more than MaxStates entries.
    std::vector<TState> Saved;
    // Slot 0 exists from construction. Empty slots hold std::monostate, which is what FreeHandle
    // looks for.
    std::vector<TGdiObject> Table;
    // The images here wrap the pattern DIB's pixels and are keyed by its address, so Delete erases
    // an entry when the brush that holds the pattern goes.
    std::map<const TDib*, QImage> Patterns;
    // Measuring: the box of what was drawn, in device units.
    bool Measured = false;
    // The union of everything Spend saw while measuring; Measured says whether Box holds anything
    // yet.
    QRectF Box;
    // Coverage is the summed on-picture area of operations plus one per operation. Reach is the
    // farthest any cut shape stood outside the picture; it starts at 0, so shapes wholly inside
    // add nothing.
    Int64 Coverage = 0;
    double Reach = 0;

    bool Measuring() const { return Image == nullptr; }

    // ---------------------------------------------------------------- mapping

    QTransform Page() const {
        // The fixed modes scale from pixels per millimetre and negate y, so logical y points up.
        // For example, MM_LOMETRIC at 4 px/mm gives sx 0.4 and sy -0.4, making a unit a tenth of a
        // millimetre. MM_TEXT keeps 1:1 and applies only the origins.
        double sx = 1, sy = 1;
        const double mmX = PxPerMmX, mmY = PxPerMmY;
        switch (S.MapMode) {
        case MM_LOMETRIC: sx = mmX / 10, sy = -mmY / 10; break;
        case MM_HIMETRIC: sx = mmX / 100, sy = -mmY / 100; break;
        // A hundredth of an inch is 0.254 mm, a thousandth is 0.0254 mm, and a twip (1/1440 inch)
        // is 25.4/1440 mm.
        case MM_LOENGLISH: sx = mmX * 0.254, sy = -mmY * 0.254; break;
        case MM_HIENGLISH: sx = mmX * 0.0254, sy = -mmY * 0.0254; break;
        case MM_TWIPS: sx = mmX * 25.4 / 1440, sy = -mmY * 25.4 / 1440; break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // The extents are never zero, because SetWindowExt and SetViewportExt refuse zero. For
            // example, a window extent of 1000 with a viewport extent of 500 gives sx 0.5.
            sx = S.VpExt.X / S.WinExt.X;
            sy = S.VpExt.Y / S.WinExt.Y;
            if (S.MapMode == MM_ISOTROPIC) {
                // The viewport shrinks along one axis so that a unit is as
                // long across as down; the signs stay.
                const double m = std::min(std::abs(sx), std::abs(sy));
                // For example, sx 2 and sy -0.5 both become magnitude 0.5, giving sx 0.5 and sy
                // -0.5.
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default: break;
        }
        // The offset makes the window origin land on the viewport origin: x maps to VpOrg.X + (x -
        // WinOrg.X) * sx.
        return QTransform(sx, 0, 0, sy, S.VpOrg.X - S.WinOrg.X * sx, S.VpOrg.Y - S.WinOrg.Y * sy);
    }

    // QTransform takes its matrix in the same row-vector order as the stored form, so the six
    // fields carry across directly.
    QTransform World() const {
        const TMetaXForm& w = S.World;
        return QTransform(w.M11, w.M12, w.M21, w.M22, w.Dx, w.Dy);
    }

    // Logical to image.
    QTransform Full() const { return World() * Page() * DeviceToImage; }

    // The length of a logical unit in image pixels: across, down, and the
    // mean that a pen's width or a corner's radius takes.
    static double LengthX(const QTransform& t) { return std::hypot(t.m11(), t.m12()); }
    // The length, in image pixels, of one logical unit along y once mapped.
    static double LengthY(const QTransform& t) { return std::hypot(t.m21(), t.m22()); }
    // The square root of the absolute determinant is the geometric mean of the two axis scales.
    // Scales of 2 and 8 give 4.
    static double Mean(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }
    // Rotation and shear are absent, so axis-aligned boxes stay axis-aligned; flips and unequal
    // scales still pass.
    static bool Upright(const QTransform& t) { return t.m12() == 0 && t.m21() == 0; }

    // Maps a logical point to image pixels through the full chain of world, page and
    // device-to-image transforms.
    QPointF Map(TMetaPoint p) const { return Full().map(QPointF(p.X, p.Y)); }

    // ---------------------------------------------------------------- budgets

    // How far a shape handed to the rasterizer reaches beyond the picture.
    void Reached(const QRectF& Bounds) {
        // Each difference is negative on a side where the bounds stay inside the picture. For
        // example, in a picture 100 wide, bounds reaching right to 250 make Reach at least 150.
        const QRectF r = ImageRect();
        Reach = std::max({Reach, r.left() - Bounds.left(), Bounds.right() - r.right(), r.top() - Bounds.top(),
                          Bounds.bottom() - r.bottom()});
    }

    // Empty while measuring. Draw returns before cutting in that case, and RegionOf substitutes a
    // wide fixed box.
    QRectF ImageRect() const {
        return Measuring() ? QRectF() : QRectF(0, 0, Image->Width, Image->Height);
    }

    // Records what an operation covers; the drawing of a file is bounded by
    // the pixels its operations cover together, not only by its bytes.
    void Spend(const QRectF& Bounds) {
        // Bounds that are empty in either direction or not finite are skipped, so degenerate or
        // overflowing shapes never set the measured box.
        if (Measuring()) {
            if (!Bounds.isValid() || !std::isfinite(Bounds.width()) || !std::isfinite(Bounds.height())) return;
            Box = Measured ? Box.united(Bounds) : Bounds;
            Measured = true;
            return;
        }
        // Only the part inside the picture counts, and the +1 makes every operation cost
        // something. A 10.5 by 3 area truncates to 31 and is charged 32.
        const QRectF r = Bounds.intersected(ImageRect());
        if (r.isEmpty()) return;
        Coverage += Int64(r.width() * r.height()) + 1;
        // Throws in the middle of a file, so pixels already painted stay in the image.
        if (Coverage > MaxMetafileCoverage)
            Bad("the drawing covers more than " + Num(MaxMetafileCoverage) + " pixels");
    }

    // The toolkit's rasterizer works through the whole of a shape, however
    // far it reaches beyond the picture: a file's coordinates, scaled up,
    // reach millions of pixels. Shapes are cut to the picture with its own
    // size again around it first, and a pen is at most that margin wide,
    // so nothing the cut changes shows.
    QRectF Guard() const {
        // The picture is grown on every side by its longer side. A 200 by 100 picture gives the
        // box from (-200,-200) to (400,300).
        const QRectF r = ImageRect();
        const double m = std::max(r.width(), r.height());
        return r.adjusted(-m, -m, m, m);
    }

    // ---------------------------------------------------------------- pens and brushes

    double PenWidth(const QTransform& t) const {
        // The logical width is scaled by the mean axis scale. Width 3 under a scale of 2 gives 6
        // pixels, and a width of 0 still draws one pixel. The upper clamp is the guard margin,
        // which keeps the cut in CutStroke invisible.
        const TMetaPen& pen = S.Pen;
        const double w = pen.Width * Mean(t);
        // As wide as it maps, never thinner than a pixel, and never wider
        // than the margin around the picture that shapes are cut to.
        const QRectF r = ImageRect();
        const double most = std::max(1.0, std::max(r.width(), r.height()));
        return std::clamp(std::isfinite(w) ? w : 1.0, 1.0, most);
    }

    // Only the dash-style nibble decides this; cap, join and geometric flags are ignored.
    bool NullPen() const { return (S.Pen.Style & PS_STYLE_MASK) == PS_NULL; }
    bool NullBrush() const { return S.Brush.Style == BS_NULL; }

    // A pen may carry its own brush, which paints the stroke in place of its colour. Caps and
    // joins stay round unless the style word names square or flat caps, or bevel or mitre joins.
    QPen MakePen(const QTransform& t) {
        const TMetaPen& pen = S.Pen;
        const Cardinal style = pen.Style & PS_STYLE_MASK;
        if (style == PS_NULL) return QPen(Qt::NoPen);
        const double width = PenWidth(t);
        QPen q(pen.Brush ? MakeBrush(*pen.Brush) : QBrush(Colour(pen.Color)), width);
        const Cardinal cap = pen.Style & PS_ENDCAP_MASK, join = pen.Style & PS_JOIN_MASK;
        q.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
        q.setJoinStyle(join == PS_JOIN_BEVEL  ? Qt::BevelJoin
                       : join == PS_JOIN_MITER ? Qt::MiterJoin
                                               : Qt::RoundJoin);
        q.setMiterLimit(S.MiterLimit);
        // The dashes of a thin pen are so many pixels long; a wide one's
        // scale with its width.
        const double unit = width;
        // QPen dash lengths are counted in pen widths, so dividing pixel lengths by the width
        // gives fixed pixel lengths. At width 1, PS_DASH draws 18 pixels on and 6 off; above 1.5
        // pixels, Qt's own styles take over and scale with the width.
        const auto dashes = [&](std::initializer_list<double> pixels) {
            QList<qreal> pattern;
            // The 0.1 floor keeps each entry positive even for very wide pens.
            for (double d : pixels) pattern << std::max(0.1, d / unit);
            q.setDashPattern(pattern);
        };
        switch (style) {
        case PS_DASH: width <= 1.5 ? dashes({18, 6}) : q.setStyle(Qt::DashLine); break;
        case PS_DOT: width <= 1.5 ? dashes({3, 3}) : q.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: width <= 1.5 ? dashes({9, 6, 3, 6}) : q.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: width <= 1.5 ? dashes({9, 3, 3, 3, 3, 3}) : q.setStyle(Qt::DashDotDotLine); break;
        // Always one pixel on and one off, whatever the width.
        case PS_ALTERNATE: dashes({1, 1}); break;
        case PS_USERSTYLE: {
            QList<qreal> pattern;
            // User dash entries are in logical units: they are scaled to pixels by Mean and then
            // to pen widths. With Mean 2 and width 4, an entry of 8 becomes 4 widths, which is 16
            // pixels.
            const double scale = Mean(t) / unit;
            for (double d : pen.Dashes) pattern << std::max(0.1, d * scale);
            // A dash pattern needs on/off pairs, so an odd count repeats its last entry. An empty
            // pattern, or one longer than 32, leaves the pen solid.
            if (pattern.size() % 2) pattern << pattern.back();
            if (!pattern.isEmpty() && pattern.size() <= 32) q.setDashPattern(pattern);
            break;
        }
        default: break;
        }
        return q;
    }

    // try_emplace inserts an empty image on the first call for a DIB; it is then pointed at the
    // DIB's pixels, four bytes per pixel with no padding. Later calls for the same address reuse
    // it.
    const QImage& PatternImage(const TDib& Dib) {
        auto [at, made] = Patterns.try_emplace(&Dib);
        if (made)
            at->second = QImage(reinterpret_cast<const uchar*>(Dib.Pixels.data()), Dib.Width, Dib.Height,
                                qsizetype(Dib.Width) * 4, QImage::Format_ARGB32_Premultiplied);
        return at->second;
    }

    // A hatch's gaps show the background colour where the mode is opaque.
    static bool Hatched(const QBrush& b) { return b.style() >= Qt::HorPattern && b.style() <= Qt::DiagCrossPattern; }

    QBrush MakeBrush(const TMetaBrush& b) {
        switch (b.Style) {
        case BS_NULL: return QBrush(Qt::NoBrush);
        case BS_HATCHED: {
            // Hatch numbers 0 to 5 index this table in order. The six Qt hatch styles are
            // consecutive in Qt::BrushStyle, which is what Hatched's range test relies on.
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            if (b.Hatch < 6) return QBrush(Colour(b.Color), hatches[b.Hatch]);
            // Past the patterns a solid colour: the brush's own (6, 7), the
            // text colour (8, 9) or the background colour (10, 11), as they
            // are when it paints.
            const Cardinal colour = b.Hatch == 8 || b.Hatch == 9    ? S.TextColour
                                    : b.Hatch == 10 || b.Hatch == 11 ? S.BkColour
                                                                     : b.Color;
            return QBrush(Colour(colour), Qt::SolidPattern);
        }
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            // A pattern brush without pixels falls through to the solid colour at the end.
            if (b.Pattern && !b.Pattern->Pixels.empty()) {
                if (b.Style == BS_PATTERN && b.Pattern->Monochrome) {
                    // A monochrome pattern takes the text colour for its
                    // dark bits and the background colour for its light ones.
                    QImage mono = PatternImage(*b.Pattern).copy();
                    // The cached image is copied before recolouring, so other brushes sharing the
                    // pattern keep its original pixels. Pixels with a grey below 128 take the text
                    // colour.
                    const QRgb fore = Colour(S.TextColour).rgb(), back = Colour(S.BkColour).rgb();
                    for (int y = 0; y < mono.height(); ++y) {
                        auto* row = reinterpret_cast<QRgb*>(mono.scanLine(y));
                        for (int x = 0; x < mono.width(); ++x) row[x] = qGray(row[x]) < 128 ? fore : back;
                    }
                    return QBrush(mono);
                }
                return QBrush(PatternImage(*b.Pattern));
            }
            break;
        default: break;
        }
        // Unknown styles and empty patterns end up here as a solid brush in the brush's colour.
        return QBrush(Colour(b.Color));
    }

    // ---------------------------------------------------------------- drawing

    QRegion EffectiveClip() const {
        // Callers test Clipped() first; with neither region set, the last line has nothing to
        // return.
        if (S.Clip && S.MetaClip) return S.Clip->intersected(*S.MetaClip);
        return S.Clip ? *S.Clip : *S.MetaClip;
    }
    bool Clipped() const { return S.Clip || S.MetaClip; }

    // Painter is shared by every drawing, so each one sets its clip from the current state;
    // otherwise the previous drawing's clip would carry over.
    void ApplyClip(QPainter& p) const {
        if (Clipped())
            p.setClipRegion(EffectiveClip());
        else
            p.setClipping(false);
    }

    // A path in image space, cut to the guard when it reaches beyond it.
    QPainterPath CutFill(const QPainterPath& Path) const { return ::CutFill(Path, Guard()); }
    QPainterPath CutStroke(const QPainterPath& Path) const { return ::CutStroke(Path, Guard()); }

    // Fills and strokes a shape in image space, or adds it to the path
    // being recorded.
    // Box: the shape is an upright rectangle, whose fill lands on whole
    // pixels as the system fills it, so that neighbouring boxes (cells,
    // the pixels of a picture drawn as boxes) meet without seams.
    void Draw(const QPainterPath& Shape, bool Fill, bool Stroke, const QTransform& t, bool Box = false) {
        // Shape is already in image space, so S.Path collects image-space figures. Nothing is
        // filled or charged until the path is drawn.
        if (S.InPath) {
            S.Path.addPath(Shape);
            return;
        }
        Fill = Fill && !NullBrush();
        Stroke = Stroke && !NullPen();
        if (!Fill && !Stroke) return;
        // Half the pen width widens the charged bounds, so the outer half of the stroke is counted
        // too.
        const double half = Stroke ? PenWidth(t) / 2 : 0;
        Spend(Shape.boundingRect().adjusted(-half, -half, half, half));
        // R2_NOP leaves the picture unchanged, but its cost has already been counted above.
        if (Measuring() || S.Rop2 == R2_NOP) return;
        QPainterPath fill = Fill ? CutFill(Shape) : QPainterPath();
        QPainterPath stroke = Stroke ? CutStroke(Shape) : QPainterPath();
        // Recorded after the cut, so Reach stays within about the guard margin.
        Reached(fill.boundingRect().united(stroke.boundingRect()));
        fill.setFillRule(S.PolyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
        const QPen pen = Stroke ? MakePen(t) : QPen(Qt::NoPen);
        const QBrush brush = Fill ? MakeBrush(S.Brush) : QBrush(Qt::NoBrush);
        const auto paint = [&](QPainter& p) {
            // Mapping BrushOrg through Full keeps hatches and patterns aligned with the file's
            // logical brush origin.
            p.setBrushOrigin(Full().map(QPointF(S.BrushOrg.X, S.BrushOrg.Y)));
            if (Fill) {
                p.save();
                // Turning antialiasing off snaps box fills to whole pixels. save and restore keep
                // that setting from reaching the stroke.
                if (Box) p.setRenderHint(QPainter::Antialiasing, false);
                // A hatch brush paints only its lines, so in opaque mode the background colour is
                // laid under it first.
                if (Hatched(brush) && S.BkMode == OPAQUE) p.fillPath(fill, Colour(S.BkColour));
                p.fillPath(fill, brush);
                p.restore();
            }
            // The system runs a pen through the middle of the pixels its
            // points name, where a fill's edge runs along their corners: a
            // thin line on row 5 is that row, not halves of rows 4 and 5.
            const QPainterPath line = stroke.translated(0.5, 0.5);
            // A hatched pen in opaque mode is stroked first in the background colour, so the gaps
            // between its lines show that colour.
            if (Stroke && Hatched(pen.brush()) && S.BkMode == OPAQUE) {
                QPen back = pen;
                back.setBrush(Colour(S.BkColour));
                p.strokePath(line, back);
            }
            if (Stroke) p.strokePath(line, pen);
        };
        // Plain copy-pen drawing goes straight onto the shared painter; every other mixing mode
        // goes through a layer.
        if (S.Rop2 == R2_COPYPEN) {
            QPainter& p = *Painter;
            ApplyClip(p);
            paint(p);
            return;
        }
        // The layer covers the shape's bounds plus half the pen width and one more pixel for the
        // antialiased edge.
        WithRop2(paint, (fill.boundingRect() | stroke.boundingRect()).adjusted(-half - 1, -half - 1, half + 1, half + 1));
    }

    // A drawing under a mixing mode other than the plain pen: drawn apart,
    // then mixed into the picture pixel by pixel.
    template <class F> void WithRop2(F&& Paint, const QRectF& Bounds) {
        // Bounds are rounded outward to whole pixels and cut to the picture, so no layer pixel
        // lies outside it.
        const QRect box = Bounds.toAlignedRect().intersected(Target->rect());
        if (box.isEmpty()) return;
        QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
        // A null image here means the allocation failed; throwing bad_alloc stops the drawing
        // instead of mixing from an empty layer.
        if (layer.isNull()) throw std::bad_alloc();
        layer.fill(0);
        {
            QPainter p(&layer);
            // With antialiasing off, each layer pixel is either painted whole or left clear before
            // mixing.
            p.setRenderHint(QPainter::Antialiasing, false);
            // Shifting by the box's corner makes image coordinates land at the right place in the
            // layer.
            p.translate(-box.topLeft());
            Paint(p);
        }
        // The clip is limited to the layer's box; with no clip, the whole box is mixed.
        const QRegion clip = Clipped() ? EffectiveClip().intersected(box) : QRegion(box);
        MixRop2(*Target, layer, box.topLeft(), clip, Cardinal(S.Rop2));
    }

    // A box's corners in image space, when the transform keeps boxes upright.
    QRectF MapBox(const TMetaRect& b, const QTransform& t) const {
        // Only two opposite corners are mapped, which is valid only under an upright transform.
        // normalized() fixes flips: under MM_LOMETRIC, top 100 and bottom 0 swap once mapped.
        return QRectF(t.map(QPointF(b.Left, b.Top)), t.map(QPointF(b.Right, b.Bottom))).normalized();
    }

    // A box in image space less its right and bottom pixel, where those are
    // left out.
    QRectF DrawnBox(QRectF r) const {
        // A box from x 10 to 20 becomes 10 to 19. The max keeps a box narrower than a pixel at
        // zero size instead of letting it turn inside out.
        if (BoxEdgesLeftOut) {
            r.setRight(std::max(r.left(), r.right() - 1));
            r.setBottom(std::max(r.top(), r.bottom() - 1));
        }
        return r;
    }

    // A rectangle's or an ellipse's box as drawn: in image space when the
    // transform keeps it upright, less its right and bottom pixel where
    // those are left out; in logical units otherwise.
    template <class AddShape> void BoxShape(const TMetaRect& b, AddShape&& Add, bool Box = false) {
        // Add receives the box and the absolute axis scales, so that logical sizes inside the
        // shape, such as RoundRect's corners, can be converted.
        const QTransform t = Full();
        QPainterPath path;
        if (!Upright(t)) {
            // Under rotation or shear, the shape is built in logical units with scales of 1 and
            // mapped as a path, so it turns with the transform. Pixel snapping does not apply
            // here.
            Add(path, QRectF(QPointF(b.Left, b.Top), QPointF(b.Right, b.Bottom)).normalized(), 1.0, 1.0);
            Draw(t.map(path), true, true, t);
            return;
        }
        const QRectF r = DrawnBox(MapBox(b, t));
        Add(path, r, std::abs(t.m11()), std::abs(t.m22()));
        Draw(path, true, true, t, Box);
    }

    QRegion RegionOf(const TMetaRegion& R) const {
        // A region in device units skips the world and page mappings.
        const QTransform t = R.Device ? DeviceToImage : Full();
        QRegion region;
        // Cut to the guard first: a region's corners, scaled up, lie beyond
        // what whole-pixel coordinates hold, and the toolkit's regions then
        // go wrong (a polygon's leaked its memory).
        const QRectF guard = Measuring() ? QRectF(-1e8, -1e8, 2e8, 2e8) : Guard();
        for (const TMetaRect& r : R.Rects) {
            if (Upright(t)) {
                // toAlignedRect rounds outward, so a region covers every pixel its box touches.
                region += MapBox(r, t).intersected(guard).toAlignedRect();
            } else {
                QPolygonF p(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)));
                // A turned rectangle becomes a cut polygon with its points rounded to integers.
                region += QRegion(CutPolygon(t.map(p), guard).toPolygon());
            }
        }
        return region;
    }

    void Combine(const QRegion& R, Integer Mode) {
        const QRegion whole = Measuring() ? QRegion() : QRegion(Target->rect());
        const QRegion current = S.Clip ? *S.Clip : whole;
        switch (Mode) {
        case RGN_AND: S.Clip = current.intersected(R); break;
        case RGN_OR: S.Clip = current.united(R); break;
        case RGN_XOR: S.Clip = current.xored(R); break;
        case RGN_DIFF: S.Clip = current.subtracted(R); break;
        case RGN_COPY: S.Clip = R; break;
        default: break;
        }
    }

    TGdiObject* Object(Integer Handle) {
        // Returns null for handles outside the table, but does not check what kind of object the
        // slot holds.
        if (Handle < 0 || std::size_t(Handle) >= Table.size()) return nullptr;
        return &Table[std::size_t(Handle)];
    }
    const TGdiObject* Object(Integer Handle) const {
        if (Handle < 0 || std::size_t(Handle) >= Table.size()) return nullptr;
        return &Table[std::size_t(Handle)];
    }
    void Put(Integer Handle, TGdiObject Value) {
        // Handles outside 0..MaxHandles-1 are dropped without error. The table grows to fit, and
        // the new slots in between are empty.
        if (Handle < 0 || Handle >= MaxHandles) return;
        if (std::size_t(Handle) >= Table.size()) Table.resize(std::size_t(Handle) + 1);
        Table[std::size_t(Handle)] = std::move(Value);
    }

    void Arc(TArcKind Kind, const TMetaRect& Box, TMetaPoint Start, TMetaPoint End);
    void TextOut(const TMetaText& T);
    void Blt(const TMetaBlt& B);
};

namespace {

// The angle of a point seen from a centre, in degrees counterclockwise as
// the picture shows it (its y axis points down).
double Angle(QPointF Centre, QPointF P) { return std::atan2(-(P.y() - Centre.y()), P.x() - Centre.x()) * 180 / M_PI; }

}  // namespace

void TMetaDevice::TImpl::Arc(TArcKind Kind, const TMetaRect& Box, TMetaPoint Start, TMetaPoint End) {
    // The arc runs from the start point's angle to the end point's, seen
    // from the box's centre, counterclockwise as the device shows it
    // unless the direction was set clockwise. It is worked out where the
    // box stands upright: in the picture, or, under a world transform that
    // turns it, in logical space and then mapped.
    const QTransform t = Full();
    const bool upright = Upright(t);
    // When the transform turns boxes, the identity is used, so angles are taken in logical space
    // and the whole path is mapped afterwards.
    const QTransform to = upright ? t : QTransform();
    // Edge trimming applies only in image space.
    const QRectF box = upright ? DrawnBox(MapBox(Box, to)) : MapBox(Box, to);
    const QPointF c = box.center();
    const double from = Angle(c, to.map(QPointF(Start.X, Start.Y)));
    const double until = Angle(c, to.map(QPointF(End.X, End.Y)));
    // The span always comes out positive before the sign is set. For example, a counterclockwise
    // arc from 90 to 0 gives -90, which becomes 270; clockwise it gives 90, which becomes -90.
    // Equal start and end angles give a full 360.
    double span = S.Clockwise ? from - until : until - from;
    while (span <= 0) span += 360;
    if (S.Clockwise) span = -span;
    QPainterPath path;
    // A pie runs from the centre to the arc's start, along the arc, and closes back to the centre.
    if (Kind == TArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(box, from, span);
        path.closeSubpath();
    } else {
        // The arc starts on the ellipse at the start point's angle; the start point only gives the
        // direction.
        path.arcMoveTo(box, from);
        if (Kind == TArcKind::ArcTo) {
            // A line from the current position to the arc's start first.
            const QPointF start = path.currentPosition();
            // The path restarts at the current position, mapped like the box, so the line reaches
            // the arc's start from there.
            path = QPainterPath(to.map(QPointF(S.Current.X, S.Current.Y)));
            path.lineTo(start);
        }
        path.arcTo(box, from, span);
        // A chord closes the arc with a straight line between its ends.
        if (Kind == TArcKind::Chord) path.closeSubpath();
    }
    const QPainterPath mapped = upright ? path : t.map(path);
    if (Kind == TArcKind::ArcTo) {
        // The arc's end becomes the new current position in logical units: by inverting t when the
        // path was built in image space, and directly when it was built in logical units.
        const QPointF end = upright ? t.inverted().map(path.currentPosition()) : path.currentPosition();
        S.Current = {end.x(), end.y()};
        if (S.InPath) {
            // It continues the figure the path has open.
            if (S.Path.elementCount() == 0) S.Path.moveTo(mapped.elementAt(0));
            S.Path.connectPath(mapped);
            return;
        }
    }
    // Arc and ArcTo are stroked only; chords and pies are filled as well.
    const bool filled = Kind == TArcKind::Chord || Kind == TArcKind::Pie;
    Draw(mapped, filled, true, t);
}

void TMetaDevice::TImpl::TextOut(const TMetaText& T) {
    const QTransform t = Full();
    // The rectangle is mapped as a polygon, so it keeps its shape under rotation or shear.
    const bool boxed = (T.Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    const QPolygonF box =
        boxed ? t.map(QPolygonF(QRectF(QPointF(T.Rect.Left, T.Rect.Top), QPointF(T.Rect.Right, T.Rect.Bottom)).normalized()))
              : QPolygonF();
    // A text of no characters fills its rectangle: some writers draw
    // whole pictures of such cells.
    std::optional<TTextLayout> layout;
    const bool updates = (S.TextAlign & TA_UPDATECP) != 0;
    if (!T.Text.empty()) {
        // Device-sized fonts such as the stock ones ignore the world and page mappings for their
        // size; other fonts scale with the full logical mapping.
        const QTransform& size = S.Font.DeviceSized ? DeviceToImage : t;
        // Image pixels per logical unit along x; it converts the layout's advance back to logical
        // units.
        const double across = LengthX(t);
        const TMetaPoint at = updates ? S.Current : T.At;
        // The baseline runs along the logical x axis as the picture shows it.
        const double angle = std::atan2(-t.m12(), t.m11()) * 180 / M_PI;
        layout.emplace(S.Font, T.Text, T.Dx, S.CharExtra, across, LengthX(size), LengthY(size),
                       t.map(QPointF(at.X, at.Y)), angle, S.TextAlign);
        // Only x moves. For example, an advance of 120 pixels at 2 pixels per unit moves the
        // current position 60 units.
        if (updates && across > 0) S.Current.X += layout->Advance() / across;
        // The scan counts a text too small to draw at its mapping: where a
        // file first draws decides which of its windows is the picture's.
        if (!layout->Drawable() && !(Measuring() && layout->Bounds().isValid())) layout.reset();
    }
    // Inside a path, only the glyph outlines are added; the opaque box and the costs are skipped.
    if (S.InPath) {
        if (layout) S.Path.addPath(layout->Outline());
        return;
    }
    // The opaque box and the text are charged separately, each by its own bounds.
    if (T.Options & ETO_OPAQUE) Spend(box.boundingRect());
    if (layout) Spend(layout->Bounds());
    // Stops here while measuring, or when there is neither text to draw nor a box to fill.
    if (Measuring() || (!layout && !(T.Options & ETO_OPAQUE))) return;
    QPainter& p = *Painter;
    ApplyClip(p);
    p.save();
    // Restores the painter even if drawing the text throws.
    auto restore = ScopeExit([&p] { p.restore(); });
    if (T.Options & ETO_OPAQUE) {
        // On whole pixels, as the system fills it: such cells often tile.
        p.save();
        // Antialiasing is on only when the box is turned, so slanted edges stay smooth.
        p.setRenderHint(QPainter::Antialiasing, !Upright(t));
        p.setPen(Qt::NoPen);
        p.setBrush(Colour(S.BkColour));
        p.drawPolygon(box);
        p.restore();
    }
    if (!layout) return;
    // The text is limited to the rectangle, on top of the device clip that ApplyClip set.
    if (T.Options & ETO_CLIPPED) {
        QPainterPath clip;
        clip.addPolygon(box);
        p.setClipPath(clip, Qt::IntersectClip);
    }
    // In opaque mode the text's own cell is filled with the background colour, unless the whole
    // rectangle was already filled.
    if (S.BkMode == OPAQUE && !(T.Options & ETO_OPAQUE)) layout->FillCell(p, S.BkColour);
    layout->Draw(p, S.TextColour);
}

void TMetaDevice::TImpl::Blt(const TMetaBlt& B) {
    const QTransform t = Full();
    // Source pixels onto the destination box: the box's corners map the
    // source rectangle, mirrored where the box is.
    const QPolygonF dest = t.map(QPolygonF(QRectF(QPointF(B.Dest.Left, B.Dest.Top), QPointF(B.Dest.Right, B.Dest.Bottom))));
    Spend(dest.boundingRect());
    // A destination of zero width or height draws nothing, though its bounds went to Spend.
    if (Measuring() || B.Dest.Width() == 0 || B.Dest.Height() == 0) return;
    // TBltTarget gets a pointer to this local copy, so it is valid only for this call.
    const QRegion clip = Clipped() ? EffectiveClip() : QRegion();
    const TBltTarget target{*Target, *Painter, Clipped() ? &clip : nullptr};
    QTransform sourceToImage;
    // The source rectangle is moved to the origin, scaled to the destination's size, moved to the
    // destination and then mapped. For example, a source 10 wide onto a destination 20 wide gives
    // a scale of 2.
    if (B.Source) {
        const double sw = B.SourceRect.Width(), sh = B.SourceRect.Height();
        // A source rectangle of zero width or height gives no scale, so nothing is drawn.
        if (sw == 0 || sh == 0) return;
        sourceToImage = QTransform::fromTranslate(-B.SourceRect.Left, -B.SourceRect.Top) *
                        QTransform::fromScale(B.Dest.Width() / sw, B.Dest.Height() / sh) *
                        QTransform::fromTranslate(B.Dest.Left, B.Dest.Top) * t;
    }
    // Without a source, sourceToImage stays the identity. The selected brush and its mapped origin
    // are passed along for operations that paint with the brush.
    const QBrush brush = MakeBrush(S.Brush);
    DrawBlt(target, B, sourceToImage, dest, brush, Full().map(QPointF(S.BrushOrg.X, S.BrushOrg.Y)));
}

// ---------------------------------------------------------------- the device

TMetafileImage MakeMetafileImage(double OwnWidth, double OwnHeight, Integer Width, Integer Height) {
    // A requested size overrides the picture's own size only when both sides are positive.
    double w = OwnWidth, h = OwnHeight;
    if (Width > 0 && Height > 0) {
        w = Width;
        h = Height;
    }
    // Sizes below half a pixel, or that are not finite, would round to nothing, so they throw; a
    // side that is not finite is reported as -1.
    if (!(w >= 0.5 && h >= 0.5) || !std::isfinite(w) || !std::isfinite(h))
        Bad("a picture of " + Num(Int64(std::isfinite(w) ? w : -1)) + " x " + Num(Int64(std::isfinite(h) ? h : -1)) +
            " pixels");
    // fit shrinks both sides by the same factor, so the longer side is at most MaxSide and the
    // shape is kept; a smaller picture keeps its size.
    const double fit = std::min(1.0, TMetafile::MaxSide / std::max(w, h));
    TMetafileImage image;
    image.Width = std::clamp<Integer>(Integer(std::lround(w * fit)), 1, TMetafile::MaxSide);
    image.Height = std::clamp<Integer>(Integer(std::lround(h * fit)), 1, TMetafile::MaxSide);
    // All-zero premultiplied ARGB32 pixels are fully transparent, so the picture starts clear.
    image.Pixels.assign(std::size_t(image.Width) * std::size_t(image.Height), 0);
    return image;
}

TMetaDevice::TMetaDevice(TMetafileImage* Image, const TMetaRect& Frame) : F(std::make_unique<TImpl>()) {
    F->Image = Image;
    F->Table.resize(1);
    // Measuring lays texts out in their fonts too.
    EnsureGuiApplication();
    if (!Image) return;
    // The frame is the picture's extent in device units; a zero or non-finite side would make the
    // scale undefined, so it throws.
    const double fw = Frame.Width(), fh = Frame.Height();
    if (!(fw != 0 && fh != 0 && std::isfinite(fw) && std::isfinite(fh)))
        Bad("a picture frame of " + Num(Int64(fw)) + " x " + Num(Int64(fh)) + " units");
    // Maps the frame's top-left corner to pixel (0,0) and stretches the frame over the image. For
    // example, a frame 1000 units across in a 500-pixel image gives 0.5 pixels per unit.
    F->DeviceToImage = QTransform::fromTranslate(-Frame.Left, -Frame.Top) *
                       QTransform::fromScale(Image->Width / fw, Image->Height / fh);
    // Image->Pixels is used in place, not copied, so the image must outlive the device; each row
    // is width * 4 bytes.
    F->Target.emplace(reinterpret_cast<uchar*>(Image->Pixels.data()), Image->Width, Image->Height,
                      qsizetype(Image->Width) * 4, QImage::Format_ARGB32_Premultiplied);
    // Painting is antialiased by default; box fills and mixing layers turn it off where they need
    // to.
    F->Painter.emplace(&*F->Target);
    F->Painter->setRenderHint(QPainter::Antialiasing, true);
    F->Painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Ends painting so that every pending drawing is in the image's pixels once the device is gone.
TMetaDevice::~TMetaDevice() {
    if (F->Painter) F->Painter->end();
}

// Values are pixels per millimetre; non-positive or non-finite ones are ignored and the old values
// kept.
void TMetaDevice::SetResolution(double X, double Y) {
    if (X > 0 && Y > 0 && std::isfinite(X) && std::isfinite(Y)) {
        F->PxPerMmX = X;
        F->PxPerMmY = Y;
    }
}

// There is no way to turn this off again for the device.
void TMetaDevice::LeaveOutBoxEdges() { F->BoxEdgesLeftOut = true; }

// Empty stays true until Spend has taken some valid bounds. Bounds returns the box's edges in
// device units, because DeviceToImage is the identity while measuring.
bool TMetaDevice::Empty() const { return !F->Measured; }
TMetaRect TMetaDevice::Bounds() const {
    const QRectF& b = F->Box;
    return {b.left(), b.top(), b.right(), b.bottom()};
}
// The pixels charged so far and the farthest overshoot; both stay 0 while measuring.
TMetafileWork TMetaDevice::Work() const { return {F->Coverage, F->Reach}; }

// Both return null while measuring.
QImage* TMetaDevice::Picture() { return F->Target ? &*F->Target : nullptr; }
QPainter* TMetaDevice::Painter() { return F->Painter ? &*F->Painter : nullptr; }
QTransform TMetaDevice::DeviceToImage() const { return F->DeviceToImage; }
// Lets callers who draw through Painter() charge their pixels against the same budget.
void TMetaDevice::Spend(const QRectF& ImageBounds) { F->Spend(ImageBounds); }

// ---- mapping

void TMetaDevice::SetMapMode(Integer Mode) {
    // Out-of-range modes leave the current one in place.
    if (Mode < MM_TEXT || Mode > MM_ANISOTROPIC) return;
    F->S.MapMode = Mode;
}
Integer TMetaDevice::MapMode() const { return F->S.MapMode; }

void TMetaDevice::SetWindowOrg(double X, double Y) { F->S.WinOrg = {X, Y}; }
void TMetaDevice::SetViewportOrg(double X, double Y) { F->S.VpOrg = {X, Y}; }
void TMetaDevice::OffsetWindowOrg(double X, double Y) { F->S.WinOrg = {F->S.WinOrg.X + X, F->S.WinOrg.Y + Y}; }
void TMetaDevice::OffsetViewportOrg(double X, double Y) { F->S.VpOrg = {F->S.VpOrg.X + X, F->S.VpOrg.Y + Y}; }

// Extents of 0 are refused, as the system refuses them; the fixed mapping
// modes ignore extents altogether.
void TMetaDevice::SetWindowExt(double X, double Y) {
    if (X != 0 && Y != 0 && std::isfinite(X) && std::isfinite(Y)) F->S.WinExt = {X, Y};
}
void TMetaDevice::SetViewportExt(double X, double Y) {
    if (X != 0 && Y != 0 && std::isfinite(X) && std::isfinite(Y)) F->S.VpExt = {X, Y};
}
void TMetaDevice::ScaleWindowExt(double XNum, double XDenom, double YNum, double YDenom) {
    // Zero denominators are ignored. The scaled extent then goes through SetWindowExt, so a result
    // of zero is refused too. An extent of 100 scaled by 3/2 becomes 150.
    if (XDenom != 0 && YDenom != 0) SetWindowExt(F->S.WinExt.X * XNum / XDenom, F->S.WinExt.Y * YNum / YDenom);
}
void TMetaDevice::ScaleViewportExt(double XNum, double XDenom, double YNum, double YDenom) {
    if (XDenom != 0 && YDenom != 0) SetViewportExt(F->S.VpExt.X * XNum / XDenom, F->S.VpExt.Y * YNum / YDenom);
}
TMetaPoint TMetaDevice::WindowOrg() const { return F->S.WinOrg; }
TMetaPoint TMetaDevice::WindowExt() const { return F->S.WinExt; }

namespace {
// Transforms with any non-finite entry are refused by both setters.
bool Finite(const TMetaXForm& x) {
    return std::isfinite(x.M11) && std::isfinite(x.M12) && std::isfinite(x.M21) && std::isfinite(x.M22) &&
           std::isfinite(x.Dx) && std::isfinite(x.Dy);
}
TMetaXForm Of(const QTransform& t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }
QTransform Of(const TMetaXForm& x) { return QTransform(x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy); }
}  // namespace

// A transform with any non-finite entry is ignored, keeping the old world transform.
void TMetaDevice::SetWorldTransform(const TMetaXForm& X) {
    if (Finite(X)) F->S.World = X;
}

// Mode 1 resets to the identity, 2 applies X before the current transform, 3 applies it after, and
// 4 replaces it. For example, with World a shift of 10 in x and X a doubling, (1,0) goes to (12,0)
// under mode 2 and to (22,0) under mode 3.
void TMetaDevice::ModifyWorldTransform(const TMetaXForm& X, Integer Mode) {
    if (!Finite(X)) return;
    switch (Mode) {
    case 1: F->S.World = TMetaXForm(); break;
    case 2: F->S.World = Of(Of(X) * Of(F->S.World)); break;
    case 3: F->S.World = Of(Of(F->S.World) * Of(X)); break;
    case 4: F->S.World = X; break;
    default: break;
    }
}

// Uses the world and page mappings but not DeviceToImage, so the result is in device units.
TMetaPoint TMetaDevice::ToDevice(TMetaPoint P) const {
    const QPointF p = (F->World() * F->Page()).map(QPointF(P.X, P.Y));
    return {p.x(), p.y()};
}

// ---- state

void TMetaDevice::SetBkMode(Integer Mode) {
    if (Mode == TRANSPARENT || Mode == OPAQUE) F->S.BkMode = Mode;
}
// Colours are masked to 24 bits, dropping the top byte.
void TMetaDevice::SetBkColor(Cardinal C) { F->S.BkColour = C & 0xFFFFFF; }
void TMetaDevice::SetTextColor(Cardinal C) { F->S.TextColour = C & 0xFFFFFF; }
Cardinal TMetaDevice::TextColor() const { return F->S.TextColour; }
Cardinal TMetaDevice::BkColor() const { return F->S.BkColour; }
void TMetaDevice::SetTextAlign(Cardinal A) { F->S.TextAlign = A; }
// Mixing modes outside 1..16 are ignored.
void TMetaDevice::SetRop2(Integer Rop) {
    if (Rop >= 1 && Rop <= 16) F->S.Rop2 = Rop;
}
void TMetaDevice::SetPolyFillMode(Integer Mode) {
    if (Mode == 1 || Mode == 2) F->S.PolyFill = Mode;
}
// Accepted for every file, but this device has no effect for it.
void TMetaDevice::SetStretchBltMode(Integer) {}
void TMetaDevice::SetTextCharExtra(double Extra) {
    if (std::isfinite(Extra)) F->S.CharExtra = Extra;
}
void TMetaDevice::SetTextJustification(double, Integer) {}
// 2 means clockwise; any other value means counterclockwise.
void TMetaDevice::SetArcDirection(Integer Direction) { F->S.Clockwise = Direction == 2; }
void TMetaDevice::SetMiterLimit(double Limit) {
    if (Limit >= 1 && std::isfinite(Limit)) F->S.MiterLimit = Limit;
}
void TMetaDevice::SetBrushOrg(double X, double Y) { F->S.BrushOrg = {X, Y}; }

// The whole state is copied, including the clips and any open path; saves beyond MaxStates are
// dropped.
void TMetaDevice::Save() {
    if (F->Saved.size() < MaxStates) F->Saved.push_back(F->S);
}

void TMetaDevice::Restore(Integer Which) {
    const Int64 count = Int64(F->Saved.size());
    // -1 is the last save; a positive number counts from the first.
    const Int64 keep = Which < 0 ? count + Which : Int64(Which) - 1;
    // With three saves, -1 keeps 2 and restores the third, leaving two on the stack, while 1
    // restores the first and empties the stack. 0 and out-of-range numbers do nothing.
    if (keep < 0 || keep >= count) return;
    F->S = F->Saved[std::size_t(keep)];
    F->Saved.resize(std::size_t(keep));
}

// ---- objects

void TMetaDevice::SetTableSize(std::size_t Size) {
    // Kept between 1 and MaxHandles; shrinking discards the objects beyond the new size.
    F->Table.resize(std::min<std::size_t>(std::max<std::size_t>(Size, 1), MaxHandles));
}

// Finds the lowest empty slot, or else the first handle past the end, which Put grows the table
// into.
Integer TMetaDevice::FreeHandle() const {
    for (std::size_t i = 0; i < F->Table.size(); ++i)
        if (std::holds_alternative<std::monostate>(F->Table[i])) return Integer(i);
    return Integer(F->Table.size());
}

void TMetaDevice::PutPen(Integer H, const TMetaPen& Pen) { F->Put(H, Pen); }
void TMetaDevice::PutBrush(Integer H, const TMetaBrush& Brush) { F->Put(H, Brush); }
void TMetaDevice::PutFont(Integer H, const TMetaFont& Font) { F->Put(H, Font); }
void TMetaDevice::PutPalette(Integer H, const TMetaPalette& Palette) { F->Put(H, Palette); }
void TMetaDevice::PutRegion(Integer H, const TMetaRegion& Region) { F->Put(H, Region); }
void TMetaDevice::PutOther(Integer H) { F->Put(H, TOtherObject{}); }

// The object is copied into the state, so later changes to the table do not touch what is
// selected. A palette records only its handle, a region replaces the clip, and anything else is
// ignored.
void TMetaDevice::Select(Integer Handle) {
    const TGdiObject* o = F->Object(Handle);
    if (!o) return;
    if (auto* pen = std::get_if<TMetaPen>(o)) F->S.Pen = *pen;
    else if (auto* brush = std::get_if<TMetaBrush>(o)) F->S.Brush = *brush;
    else if (auto* font = std::get_if<TMetaFont>(o)) F->S.Font = *font;
    else if (std::holds_alternative<TMetaPalette>(*o)) F->S.PaletteHandle = Handle;
    else if (auto* region = std::get_if<TMetaRegion>(o)) SelectClipRegion(*region, RGN_COPY);
}

// 0 to 4 are solid brushes from white to black and 5 the null brush. 6 and 7 are white and black
// pens and 8 the null pen. 10, 11 and 16 choose Courier New, 12 to 14 and 17 Arial, and 15 drops
// the palette. Any other number is ignored.
void TMetaDevice::SelectStock(Integer Stock) {
    TState& s = F->S;
    switch (Stock) {
    case 0: s.Brush = StockBrush(0xFFFFFF); break;
    case 1: s.Brush = StockBrush(0xC0C0C0); break;
    case 2: s.Brush = StockBrush(0x808080); break;
    case 3: s.Brush = StockBrush(0x404040); break;
    case 4: s.Brush = StockBrush(0); break;
    case 5: s.Brush = StockBrush(0, BS_NULL); break;
    case 6: s.Pen = StockPen(0xFFFFFF); break;
    case 7: s.Pen = StockPen(0); break;
    case 8: s.Pen = StockPen(0, PS_NULL); break;
    case 10:
    case 11:
    case 16: s.Font = StockFont("Courier New", 16); break;
    case 12:
    case 13:
    case 14:
    case 17: s.Font = StockFont("Arial", 16); break;
    case 15: s.PaletteHandle = -1; break;
    default: break;
    }
}

// The cached pattern image is erased because it points into the brush's pixels; a later use of the
// same pattern builds it again. The emptied slot becomes available to FreeHandle.
void TMetaDevice::Delete(Integer Handle) {
    if (TGdiObject* o = F->Object(Handle)) {
        if (auto* brush = std::get_if<TMetaBrush>(o); brush && brush->Pattern) F->Patterns.erase(brush->Pattern.get());
        *o = std::monostate();
    }
    // Deselects the palette whenever the handle matches, even if its slot held nothing.
    if (F->S.PaletteHandle == Handle) F->S.PaletteHandle = -1;
}

// Only palettes are written, and they never grow. For 16 entries, Start 14 with four new values
// sets entries 14 and 15 only.
void TMetaDevice::SetPaletteEntries(Integer Handle, std::size_t Start, const std::vector<Cardinal>& Entries) {
    TGdiObject* o = F->Object(Handle);
    auto* palette = o ? std::get_if<TMetaPalette>(o) : nullptr;
    if (!palette || Start > palette->Entries.size()) return;
    for (std::size_t i = 0; i < Entries.size() && Start + i < palette->Entries.size(); ++i)
        palette->Entries[Start + i] = Entries[i];
}

void TMetaDevice::SelectPalette(Integer Handle) {
    const TGdiObject* o = F->Object(Handle);
    if (o && std::holds_alternative<TMetaPalette>(*o)) F->S.PaletteHandle = Handle;
}

// Returns a shared empty list when no palette is selected, or when its handle no longer holds one.
const std::vector<Cardinal>& TMetaDevice::Palette() const {
    static const std::vector<Cardinal> none;
    const TGdiObject* o = F->Object(F->S.PaletteHandle);
    const auto* palette = o ? std::get_if<TMetaPalette>(o) : nullptr;
    return palette ? palette->Entries : none;
}

// Sets the state directly, bypassing the object table.
void TMetaDevice::SetPen(const TMetaPen& Pen) { F->S.Pen = Pen; }
void TMetaDevice::SetBrush(const TMetaBrush& Brush) { F->S.Brush = Brush; }
const TMetaFont& TMetaDevice::Font() const { return F->S.Font; }

const TMetaRegion* TMetaDevice::Region(Integer Handle) const {
    const TGdiObject* o = F->Object(Handle);
    return o ? std::get_if<TMetaRegion>(o) : nullptr;
}
const TMetaBrush* TMetaDevice::Brush(Integer Handle) const {
    const TGdiObject* o = F->Object(Handle);
    return o ? std::get_if<TMetaBrush>(o) : nullptr;
}

// ---- drawing

void TMetaDevice::MoveTo(TMetaPoint P) {
    // Inside a path this also starts a new figure at the mapped point.
    F->S.Current = P;
    if (F->S.InPath) F->S.Path.moveTo(F->Map(P));
}

// Shares PolylineTo, so the line starts at the current position and moves it to P.
void TMetaDevice::LineTo(TMetaPoint P) { PolylineTo({P}); }

TMetaPoint TMetaDevice::CurrentPosition() const { return F->S.Current; }

namespace {
QPolygonF Mapped(const QTransform& t, const std::vector<TMetaPoint>& Points) {
    QPolygonF poly;
    poly.reserve(qsizetype(Points.size()));
    for (const TMetaPoint& p : Points) poly << t.map(QPointF(p.X, p.Y));
    return poly;
}
}  // namespace

// Fewer than two points draw nothing. The current position is left alone.
void TMetaDevice::Polyline(const std::vector<TMetaPoint>& Points) {
    if (Points.size() < 2) return;
    const QTransform t = F->Full();
    QPainterPath path;
    path.addPolygon(Mapped(t, Points));
    F->Draw(path, false, true, t);
}

void TMetaDevice::PolylineTo(const std::vector<TMetaPoint>& Points) {
    if (Points.empty()) return;
    const QTransform t = F->Full();
    if (F->S.InPath) {
        QPainterPath& p = F->S.Path;
        // An empty path first moves to the current position; otherwise the points continue the
        // open figure.
        if (p.elementCount() == 0) p.moveTo(F->Map(F->S.Current));
        for (const TMetaPoint& q : Points) p.lineTo(t.map(QPointF(q.X, q.Y)));
    } else {
        // Outside a path, the line starts at the current position.
        std::vector<TMetaPoint> line{F->S.Current};
        line.insert(line.end(), Points.begin(), Points.end());
        QPainterPath path;
        path.addPolygon(Mapped(t, line));
        F->Draw(path, false, true, t);
    }
    // The last point becomes the current position whether or not a path is open.
    F->S.Current = Points.back();
}

namespace {
// Whether a polygon is an upright box: four corners (the first perhaps
// repeated at the end) joined by level and plumb edges only.
bool UprightBox(const QPolygonF& P) {
    // For example, (0,0), (10,0), (10,5), (0,5) is a box. A repeated neighbouring point or any
    // slanted edge fails the test.
    qsizetype n = P.size();
    if (n == 5 && P.front() == P.back()) n = 4;
    if (n != 4) return false;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = P[i], b = P[(i + 1) % n];
        if (a == b || (a.x() != b.x() && a.y() != b.y())) return false;
    }
    return true;
}
}  // namespace

// The test runs on the image-space points, so a box stays a box under any upright mapping.
void TMetaDevice::Polygon(const std::vector<TMetaPoint>& Points) {
    if (Points.size() < 2) return;
    const QTransform t = F->Full();
    const QPolygonF mapped = Mapped(t, Points);
    QPainterPath path;
    path.addPolygon(mapped);
    path.closeSubpath();
    // Drawn as a box: writers lay gradients as bands of such polygons, edge
    // to edge, and the system fills them without a seam between.
    F->Draw(path, true, true, t, UprightBox(mapped));
}

void TMetaDevice::PolyPolygon(const std::vector<std::vector<TMetaPoint>>& Polygons) {
    const QTransform t = F->Full();
    QPainterPath path;
    for (const auto& poly : Polygons) {
        // Polygons of fewer than two points are skipped. The rest share one path, so one fill rule
        // decides where they overlap.
        if (poly.size() < 2) continue;
        path.addPolygon(Mapped(t, poly));
        path.closeSubpath();
    }
    F->Draw(path, true, true, t);
}

void TMetaDevice::PolyPolyline(const std::vector<std::vector<TMetaPoint>>& Lines) {
    const QTransform t = F->Full();
    QPainterPath path;
    for (const auto& line : Lines)
        if (line.size() >= 2) path.addPolygon(Mapped(t, line));
    F->Draw(path, false, true, t);
}

namespace {
// Cubic pieces after a start point: three points each.
void AddBeziers(QPainterPath& Path, const QPolygonF& P, qsizetype From) {
    // An unfinished trailing group is ignored. Seven points taken from index 1 give two pieces,
    // (1,2,3) and (4,5,6).
    for (qsizetype i = From; i + 2 < P.size(); i += 3) Path.cubicTo(P[i], P[i + 1], P[i + 2]);
}
}  // namespace

void TMetaDevice::PolyBezier(const std::vector<TMetaPoint>& Points) {
    // Needs a start point and one full piece; the current position is left alone.
    if (Points.size() < 4) return;
    const QTransform t = F->Full();
    const QPolygonF p = Mapped(t, Points);
    QPainterPath path(p[0]);
    AddBeziers(path, p, 1);
    F->Draw(path, false, true, t);
}

void TMetaDevice::PolyBezierTo(const std::vector<TMetaPoint>& Points) {
    if (Points.size() < 3) return;
    const QTransform t = F->Full();
    const QPolygonF p = Mapped(t, Points);
    if (F->S.InPath) {
        QPainterPath& path = F->S.Path;
        if (path.elementCount() == 0) path.moveTo(F->Map(F->S.Current));
        AddBeziers(path, p, 0);
    } else {
        QPainterPath path(F->Map(F->S.Current));
        AddBeziers(path, p, 0);
        F->Draw(path, false, true, t);
    }
    // The last point of the last complete piece becomes the current position. Seven points give
    // index 5, and three give index 2.
    F->S.Current = Points[(Points.size() / 3) * 3 - 1];
}

// The figure starts at the current position. Each kind's low bit closes the figure after its
// point. Kind 6 moves, kind 4 takes this point and the next two as a cubic piece, and any other
// kind draws a line.
void TMetaDevice::PolyDraw(const std::vector<TMetaPoint>& Points, const std::vector<Byte>& Kinds) {
    const QTransform t = F->Full();
    QPainterPath path(F->Map(F->S.Current));
    for (std::size_t i = 0; i < Points.size() && i < Kinds.size(); ++i) {
        const QPointF p = t.map(QPointF(Points[i].X, Points[i].Y));
        const Byte kind = Kinds[i] & ~1;
        if (kind == 6) {
            path.moveTo(p);
        } else if (kind == 4 && i + 2 < Points.size()) {
            path.cubicTo(p, t.map(QPointF(Points[i + 1].X, Points[i + 1].Y)),
                         t.map(QPointF(Points[i + 2].X, Points[i + 2].Y)));
            i += 2;
        } else {
            path.lineTo(p);
        }
        // After a cubic piece, i is its last point, so that point's kind decides the close. The
        // min guards against a kind list shorter than the point list.
        if (Kinds[std::min(i, Kinds.size() - 1)] & 1) path.closeSubpath();
        F->S.Current = Points[std::min(i, Points.size() - 1)];
    }
    // addPath adds the figures as new ones instead of joining the path's open figure.
    if (F->S.InPath)
        F->S.Path.addPath(path);
    else
        F->Draw(path, false, true, t);
}

void TMetaDevice::Rectangle(const TMetaRect& Box) {
    // Marked as a box, so its fill snaps to whole pixels.
    F->BoxShape(Box, [](QPainterPath& p, const QRectF& r, double, double) { p.addRect(r); }, true);
}

void TMetaDevice::RoundRect(const TMetaRect& Box, double W, double H) {
    F->BoxShape(Box, [&](QPainterPath& p, const QRectF& r, double sx, double sy) {
        // W and H size the whole corner ellipse in logical units, so they are halved to radii and
        // scaled. For example, W 20 at 0.5 pixels per unit gives a radius of 5 pixels.
        p.addRoundedRect(r, std::abs(W) / 2 * sx, std::abs(H) / 2 * sy);
    });
}

void TMetaDevice::Ellipse(const TMetaRect& Box) {
    F->BoxShape(Box, [](QPainterPath& p, const QRectF& r, double, double) { p.addEllipse(r); });
}

void TMetaDevice::Arc(TArcKind Kind, const TMetaRect& Box, TMetaPoint Start, TMetaPoint End) {
    F->Arc(Kind, Box, Start, End);
}

void TMetaDevice::AngleArc(TMetaPoint Centre, double Radius, double StartDegrees, double SweepDegrees) {
    // Non-finite input draws nothing and leaves the current position unchanged.
    if (!std::isfinite(Radius) || !std::isfinite(StartDegrees) || !std::isfinite(SweepDegrees)) return;
    const QTransform t = F->Full();
    QPainterPath path;
    // Counterclockwise in logical space, whose y axis the file draws down.
    const QRectF box(Centre.X - Radius, Centre.Y - Radius, 2 * Radius, 2 * Radius);
    // Built in logical units and mapped as a whole: a line from the current position to where the
    // arc begins, then the arc.
    path.moveTo(QPointF(F->S.Current.X, F->S.Current.Y));
    QPainterPath arc;
    arc.arcMoveTo(box, StartDegrees);
    path.lineTo(arc.currentPosition());
    // The sweep is clamped to ten turns either way.
    path.arcTo(box, StartDegrees, std::clamp(SweepDegrees, -3600.0, 3600.0));
    const QPointF end = path.currentPosition();
    // Inside a path, the line and arc join the open figure instead of starting a new one.
    if (F->S.InPath) {
        QPainterPath mapped = t.map(path);
        if (F->S.Path.elementCount() == 0) F->S.Path.moveTo(mapped.elementAt(0));
        F->S.Path.connectPath(mapped);
    } else {
        F->Draw(t.map(path), false, true, t);
    }
    F->S.Current = {end.x(), end.y()};
}

void TMetaDevice::SetPixel(TMetaPoint P, Cardinal Colour) {
    const QTransform t = F->Full();
    const QPointF at = t.map(QPointF(P.X, P.Y));
    // The pixel covers one logical unit, but at least one image pixel; a scale of 3 fills a 3 by 3
    // block. Pen, brush and mixing mode play no part.
    const QRectF r(at, QSizeF(std::max(1.0, F->LengthX(t)), std::max(1.0, F->LengthY(t))));
    F->Spend(r);
    if (F->Measuring()) return;
    F->ApplyClip(*F->Painter);
    // Only the clip applies; the colour is written as given.
    F->Painter->fillRect(r, ::Colour(Colour));
}

void TMetaDevice::Text(const TMetaText& T) { F->TextOut(T); }
void TMetaDevice::Blt(const TMetaBlt& B) { F->Blt(B); }

// ---- regions and clipping

void TMetaDevice::FillRegion(const TMetaRegion& Region, const TMetaBrush& Brush) {
    const QRegion r = F->RegionOf(Region);
    F->Spend(r.boundingRect());
    // A null brush is charged but not drawn. The brush is the one passed in, not the selected one.
    if (F->Measuring() || Brush.Style == BS_NULL) return;
    QPainter& p = *F->Painter;
    F->ApplyClip(p);
    QPainterPath path;
    path.addRegion(r);
    p.fillPath(path, F->MakeBrush(Brush));
}

void TMetaDevice::FrameRegion(const TMetaRegion& Region, const TMetaBrush& Brush, double Width, double Height) {
    const QRegion r = F->RegionOf(Region);
    F->Spend(r.boundingRect());
    if (F->Measuring() || Brush.Style == BS_NULL) return;
    const QTransform t = Region.Device ? F->DeviceToImage : F->Full();
    // The frame's width and height are converted to whole pixels, at least one each. A width of 2
    // at 1.5 pixels per unit gives 3.
    const int w = std::max(1, int(std::lround(std::abs(Width) * F->LengthX(t))));
    const int h = std::max(1, int(std::lround(std::abs(Height) * F->LengthY(t))));
    // The frame is the region less itself moved in by the width and height
    // from every side.
    const QRegion inner = r.translated(w, 0).intersected(r.translated(-w, 0))
                              .intersected(r.translated(0, h))
                              .intersected(r.translated(0, -h));
    QPainter& p = *F->Painter;
    F->ApplyClip(p);
    QPainterPath path;
    // For example, with a 10 by 10 square and w = h = 1, the inner region is the 8 by 8 square one
    // pixel in, so the frame is a one-pixel ring.
    path.addRegion(r.subtracted(inner));
    p.fillPath(path, F->MakeBrush(Brush));
}

void TMetaDevice::InvertRegion(const TMetaRegion& Region) {
    const QRegion r = F->RegionOf(Region);
    F->Spend(r.boundingRect());
    if (F->Measuring()) return;
    QPainterPath path;
    path.addRegion(r);
    // The whole state is copied and put back, so only the mixing mode changes, and only for this
    // fill.
    const TState saved = F->S;
    F->S.Rop2 = 6;  // R2_NOT
    // The black fill marks the pixels the layer covers; the mixing mode decides what they become.
    F->WithRop2([&](QPainter& p) { p.fillPath(path, Qt::black); }, r.boundingRect());
    F->S = saved;
}

// Uses the selected brush, unlike FillRegion.
void TMetaDevice::PaintRegion(const TMetaRegion& Region) { FillRegion(Region, F->S.Brush); }

void TMetaDevice::SelectClipRegion(const TMetaRegion& Region, Integer Mode) {
    // An empty region in copy mode removes the clip altogether instead of clipping everything
    // away.
    if (Region.Rects.empty() && Mode == RGN_COPY) {
        F->S.Clip.reset();
        return;
    }
    F->Combine(F->RegionOf(Region), Mode);
}

void TMetaDevice::IntersectClipRect(const TMetaRect& Box) {
    TMetaRegion r;
    r.Rects.push_back(Box);
    // The rectangle goes through the same mapping as a region before it narrows the clip.
    F->Combine(F->RegionOf(r), RGN_AND);
}

void TMetaDevice::ExcludeClipRect(const TMetaRect& Box) {
    TMetaRegion r;
    r.Rects.push_back(Box);
    // The rectangle is taken out of the clip; with no clip yet, it is taken out of the whole
    // picture.
    F->Combine(F->RegionOf(r), RGN_DIFF);
}

void TMetaDevice::OffsetClipRegion(double X, double Y) {
    if (!F->S.Clip) return;
    const QTransform t = F->Full();
    // The offset is in logical units and becomes a whole-pixel shift. Under MM_LOMETRIC at 0.4
    // pixels per unit, (10,10) shifts the clip by (4,-4).
    const QPointF d = t.map(QPointF(X, Y)) - t.map(QPointF(0, 0));
    F->S.Clip->translate(d.toPoint());
}

void TMetaDevice::SetMetaRegion() {
    if (!F->S.Clip) return;
    // The current clip is folded into the meta region and then cleared, so later clips narrow
    // within it.
    F->S.MetaClip = F->S.MetaClip ? F->S.MetaClip->intersected(*F->S.Clip) : *F->S.Clip;
    F->S.Clip.reset();
}

// ---- paths

void TMetaDevice::BeginPath() {
    // Any path recorded before is discarded.
    F->S.InPath = true;
    F->S.Path = QPainterPath();
}
// Keeps the recorded path for a later fill, stroke or clip; drawing calls paint again from here.
void TMetaDevice::EndPath() { F->S.InPath = false; }
void TMetaDevice::AbortPath() {
    F->S.InPath = false;
    F->S.Path = QPainterPath();
}
void TMetaDevice::CloseFigure() {
    if (F->S.InPath) F->S.Path.closeSubpath();
}

namespace {
// The path's figures as drawn: the image-space path the records built.
void DrawPath(TMetaDevice::TImpl& F, bool Fill, bool Stroke) {
    // Leaves path mode and empties the path before drawing, so that Draw paints the shape instead
    // of adding it to the path.
    F.S.InPath = false;
    QPainterPath path = F.S.Path;
    F.S.Path = QPainterPath();
    F.Draw(path, Fill, Stroke, F.Full());
}
}  // namespace

void TMetaDevice::FillPath() { DrawPath(*F, true, false); }
void TMetaDevice::StrokePath() { DrawPath(*F, false, true); }
void TMetaDevice::StrokeAndFillPath() { DrawPath(*F, true, true); }

void TMetaDevice::SelectClipPath(Integer Mode) {
    F->S.InPath = false;
    QPainterPath path = F->S.Path;
    F->S.Path = QPainterPath();
    // The path is consumed here as well; the current fill rule decides which of its parts go into
    // the region.
    path.setFillRule(F->S.PolyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    const QPainterPath cut = F->CutFill(path);
    QRegion region;
    // Each polygon's points are rounded to integers, and each keeps the path's fill rule.
    for (const QPolygonF& poly : cut.toFillPolygons()) region += QRegion(poly.toPolygon(), path.fillRule());
    // Combined with the clip by the given mode, just as a region would be.
    F->Combine(region, Mode);
}

void TMetaDevice::WidenPath() {
    // The path is already in image space, so stroking it with the current pen's image-space width
    // gives its widened outline, which replaces it.
    QPainterPathStroker stroker(F->MakePen(F->Full()));
    F->S.Path = stroker.createStroke(F->S.Path);
}
