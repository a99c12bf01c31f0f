#include "platform/gfx/metafile/EmfPlusPlayer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRegularExpression>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/metafile/EmfPlusObjects.h"
#include "platform/gfx/metafile/MetafileDrawing.h"
#include "platform/gfx/metafile/MetafileRecords.h"
#include "platform/gfx/metafile/PlusPaint.h"
#include "platform/gfx/metafile/PlusShapes.h"
#include "platform/gfx/metafile/ShapeCut.h"
#include "platform/rtl/ByteFields.h"
#include "platform/rtl/Exceptions.h"

namespace {

using byte_fields::S16;
using byte_fields::U16;
using byte_fields::U32;

enum : Cardinal {
    PlusHeader = 0x4001, PlusEndOfFile, PlusComment, PlusGetDC, PlusMultiFormatStart, PlusMultiFormatSection,
    PlusMultiFormatEnd, PlusObject, PlusClear, PlusFillRects, PlusDrawRects, PlusFillPolygon, PlusDrawLines,
    PlusFillEllipse, PlusDrawEllipse, PlusFillPie, PlusDrawPie, PlusDrawArc, PlusFillRegion, PlusFillPath,
    PlusDrawPath, PlusFillClosedCurve, PlusDrawClosedCurve, PlusDrawCurve, PlusDrawBeziers, PlusDrawImage,
    PlusDrawImagePoints, PlusDrawString, PlusSetRenderingOrigin, PlusSetAntiAliasMode, PlusSetTextRenderingHint,
    PlusSetTextContrast, PlusSetInterpolationMode, PlusSetPixelOffsetMode, PlusSetCompositingMode,
    PlusSetCompositingQuality, PlusSave, PlusRestore, PlusBeginContainer, PlusBeginContainerNoParams,
    PlusEndContainer, PlusSetWorldTransform, PlusResetWorldTransform, PlusMultiplyWorldTransform,
    PlusTranslateWorldTransform, PlusScaleWorldTransform, PlusRotateWorldTransform, PlusSetPageTransform,
    PlusResetClip, PlusSetClipRect, PlusSetClipPath, PlusSetClipRegion, PlusOffsetClip, PlusDrawDriverString,
};

// Record flags.
constexpr Cardinal FlagColour = 0x8000;    // the brush is a colour, not a slot
constexpr Cardinal FlagCompact = 0x4000;   // points and rectangles as 16-bit integers
constexpr Cardinal FlagRelative = 0x0800;  // points relative to the one before
constexpr Cardinal FlagClosed = 0x2000;    // DrawLines: back to the first point
constexpr Cardinal FlagAppend = 0x2000;    // transforms: after the world transform
constexpr Cardinal FlagContinued = 0x8000; // an object whose bytes go on in the next record

constexpr std::size_t Slots = 64;
// Metafiles drawn as images, inside each other, at most so deep.
constexpr int MaxNesting = 3;
thread_local int Nesting = 0;

// Fonts are made at this many pixels and scaled to the size drawn.
constexpr double MadePixels = 1000;

// The data of one record. Every read checks its bytes; past them, a read
// fails the record and gives 0.
struct TRecord {
    Cardinal Type = 0;
    Cardinal Flags = 0;
    const Byte* P = nullptr;
    std::size_t Size = 0;
    mutable bool Ok = true;

    bool Has(std::size_t At, std::size_t Bytes) const { return At <= Size && Bytes <= Size - At; }
    Cardinal U(std::size_t At) const {
        if (!Has(At, 4)) return Ok = false, 0;
        return U32(P + At);
    }
    double F(std::size_t At) const {
        const Cardinal bits = U(At);
        float f;
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : 0;
    }
    Cardinal Slot() const { return Flags & 0xFF; }
    bool Compact() const { return (Flags & FlagCompact) != 0; }

    // Count points at At: 16-bit integers, relative, or floats.
    std::vector<QPointF> Points(std::size_t At, std::size_t Count) const {
        std::vector<QPointF> out;
        if (Flags & FlagRelative) {
            double x = 0, y = 0;
            std::size_t at = At;
            const auto relative = [&](double& v) {
                if (!Has(at, 1)) return Ok = false;
                const Byte a = P[at++];
                if (!(a & 0x80)) {
                    v = (a & 0x40) ? Integer(a) - 0x80 : Integer(a);
                    return true;
                }
                if (!Has(at, 1)) return Ok = false;
                const Integer w = (Integer(a & 0x7F) << 8) | P[at++];
                v = (w & 0x4000) ? w - 0x8000 : w;
                return true;
            };
            if (Count > Size) return Ok = false, out;
            for (std::size_t i = 0; i < Count; ++i) {
                double dx = 0, dy = 0;
                if (!relative(dx) || !relative(dy)) return out;
                x += dx;
                y += dy;
                out.emplace_back(x, y);
            }
            return out;
        }
        const std::size_t each = Compact() ? 4 : 8;
        if (Count > Size / each || !Has(At, Count * each)) return Ok = false, out;
        out.reserve(Count);
        for (std::size_t i = 0; i < Count; ++i) {
            const std::size_t at = At + i * each;
            out.push_back(Compact() ? QPointF(S16(P + at), S16(P + at + 2)) : QPointF(F(at), F(at + 4)));
        }
        return out;
    }
    QRectF Rect(std::size_t At) const {
        if (Compact()) {
            if (!Has(At, 8)) return Ok = false, QRectF();
            return QRectF(S16(P + At), S16(P + At + 2), S16(P + At + 4), S16(P + At + 6));
        }
        return QRectF(F(At), F(At + 4), F(At + 8), F(At + 12));
    }
    std::size_t RectSize() const { return Compact() ? 8 : 16; }
    QTransform Matrix(std::size_t At) const {
        return QTransform(F(At), F(At + 4), F(At + 8), F(At + 12), F(At + 16), F(At + 20));
    }
};

QColor Argb(Cardinal c) { return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)); }

Cardinal Premultiplied(Cardinal c) {
    const Cardinal a = c >> 24;
    if (a == 255) return c;
    const auto m = [a](Cardinal v) { return (v * a + 127) / 255; };
    return (a << 24) | (m((c >> 16) & 0xFF) << 16) | (m((c >> 8) & 0xFF) << 8) | m(c & 0xFF);
}

QPainterPath ToQt(const TPlusPath& Path) {
    QPainterPath out;
    out.setFillRule(Qt::OddEvenFill);
    const std::size_t n = std::min(Path.Points.size(), Path.Types.size());
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p(Path.Points[i].X, Path.Points[i].Y);
        const Byte kind = Path.Types[i] & 0x07;
        if (kind == 0 || out.elementCount() == 0) {
            out.moveTo(p);
        } else if (kind == 3 && i + 2 < n) {
            out.cubicTo(p, QPointF(Path.Points[i + 1].X, Path.Points[i + 1].Y),
                        QPointF(Path.Points[i + 2].X, Path.Points[i + 2].Y));
            i += 2;
        } else {
            out.lineTo(p);
        }
        if (Path.Types[std::min(i, n - 1)] & 0x80) out.closeSubpath();
    }
    return out;
}

QTransform ToQt(const TMetaXForm& x) { return QTransform(x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy); }

// A colour along a gradient at T (0..1): preset colours at their
// positions, or the two end colours mixed by the blend factors.
Cardinal Along(const TPlusBrush& b, Cardinal From, Cardinal To, double T) {
    const auto mix = [](Cardinal a, Cardinal c, double t) {
        Cardinal out = 0;
        for (int k = 0; k < 32; k += 8) {
            const double x = (a >> k) & 0xFF, y = (c >> k) & 0xFF;
            out |= Cardinal(std::clamp(std::lround(x + (y - x) * t), 0L, 255L)) << k;
        }
        return out;
    };
    T = std::clamp(T, 0.0, 1.0);
    const std::vector<double>& at = b.Positions;
    // The stretch of positions T lies in, and how far along it.
    const auto segment = [&] {
        std::size_t i = 0;
        while (i + 1 < at.size() && at[i + 1] < T) ++i;
        if (i + 1 >= at.size()) return std::pair{i, 0.0};
        const double span = at[i + 1] - at[i];
        return std::pair{i, span > 0 ? (T - at[i]) / span : 0.0};
    };
    if (!b.PresetColors.empty() && b.PresetColors.size() == at.size()) {
        const auto [i, t] = segment();
        return mix(b.PresetColors[i], b.PresetColors[std::min(i + 1, at.size() - 1)], t);
    }
    if (!b.Factors.empty() && b.Factors.size() == at.size()) {
        const auto [i, t] = segment();
        const double f = b.Factors[i] + (b.Factors[std::min(i + 1, at.size() - 1)] - b.Factors[i]) * t;
        return mix(From, To, f);
    }
    return mix(From, To, T);
}

// A linear gradient: along the rectangle's width, in the brush's space.
class TLinearPaint : public TPlusPaint {
public:
    TLinearPaint(const TPlusBrush& Brush, const QTransform& ImageToBrush) : B(Brush), T(ImageToBrush) {}
    void Row(int X, int Y, int Count, Cardinal* Out) const override {
        const double w = B.Rect.Right - B.Rect.Left;
        for (int i = 0; i < Count; ++i) {
            const QPointF p = T.map(QPointF(X + i + 0.5, Y + 0.5));
            double t = w != 0 ? (p.x() - B.Rect.Left) / w : 0;
            if (!std::isfinite(t)) t = 0;
            if (B.Wrap != 4) {
                // Tiled, or flipped on every other repeat.
                double whole = std::floor(t);
                t -= whole;
                if ((B.Wrap == 1 || B.Wrap == 3) && std::fmod(std::abs(whole), 2.0) == 1) t = 1 - t;
            }
            Out[i] = Premultiplied(Along(B, B.Color, B.Back, t));
        }
    }

private:
    const TPlusBrush& B;
    QTransform T;
};

// A path gradient: the centre colour at the centre, the boundary's colours
// on the boundary, mixed along each ray from the centre.
class TPathPaint : public TPlusPaint {
public:
    TPathPaint(const TPlusBrush& Brush, const QTransform& ImageToBrush) : B(Brush), T(ImageToBrush) {
        const QPainterPath boundary = ToQt(Brush.Boundary);
        for (const QPolygonF& p : boundary.toSubpathPolygons()) FEdge += p;
        // Every pixel looks along every edge: a boundary of more points is
        // followed through some hundreds of them.
        constexpr qsizetype Most = 256;
        if (FEdge.size() > Most) {
            QPolygonF fewer;
            for (qsizetype i = 0; i < Most; ++i) fewer << FEdge[i * FEdge.size() / Most];
            FEdge = fewer;
        }
        if (!FEdge.isEmpty() && FEdge.first() != FEdge.last()) FEdge << FEdge.first();
    }
    void Row(int X, int Y, int Count, Cardinal* Out) const override {
        const QPointF c(B.Centre.X, B.Centre.Y);
        for (int i = 0; i < Count; ++i) {
            const QPointF p = T.map(QPointF(X + i + 0.5, Y + 0.5));
            const QPointF d = p - c;
            // The boundary where the ray through the pixel meets it.
            double reach = 0;
            std::size_t hit = 0;
            for (qsizetype k = 0; k + 1 < FEdge.size(); ++k) {
                const QPointF a = FEdge[k] - c, e = FEdge[k + 1] - FEdge[k];
                const double den = d.x() * e.y() - d.y() * e.x();
                if (den == 0) continue;
                const double s = (a.x() * e.y() - a.y() * e.x()) / den;  // along the ray
                const double u = (a.x() * d.y() - a.y() * d.x()) / den;  // along the edge
                if (s > 0 && u >= 0 && u <= 1 && (reach == 0 || s < reach)) {
                    reach = s;
                    hit = std::size_t(k);
                }
            }
            const double t = reach > 0 ? std::clamp(1 / reach, 0.0, 1.0) : 1.0;
            const Cardinal edge = B.Surround.empty() ? B.Color : B.Surround[std::min(hit, B.Surround.size() - 1)];
            // Positions run from the boundary (0) to the centre (1).
            Out[i] = Premultiplied(Along(B, edge, B.Color, 1 - t));
        }
    }

private:
    const TPlusBrush& B;
    QTransform T;
    QPolygonF FEdge;
};

// Hatches of eight by eight pixels, on the picture's own grid.
class THatchPaint : public TPlusPaint {
public:
    THatchPaint(Cardinal Fore, Cardinal Back, Cardinal Style) : FFore(Premultiplied(Fore)), FBack(Premultiplied(Back)), FStyle(Style) {}
    void Row(int X, int Y, int Count, Cardinal* Out) const override {
        for (int i = 0; i < Count; ++i) Out[i] = On(X + i, Y) ? FFore : FBack;
    }

private:
    bool On(int x, int y) const {
        const int u = x & 7, v = y & 7;
        switch (FStyle) {
        case 0: return v == 0;                          // horizontal
        case 1: return u == 0;                          // vertical
        case 2: return u == v;                          // forward diagonal
        case 3: return u == 7 - v;                      // backward diagonal
        case 4: return u == 0 || v == 0;                // cross
        case 5: return u == v || u == 7 - v;            // diagonal cross
        default: {
            // The percentages (6: 5 % .. 13: 90 %) and the rest as dots
            // of about half.
            static const int share[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
            const int percent = FStyle >= 6 && FStyle <= 17 ? share[FStyle - 6] : 50;
            return ((u * 5 + v * 3) % 8) * 100 < percent * 8;
        }
        }
    }
    Cardinal FFore, FBack, FStyle;
};

struct TPlusState {
    QTransform World;
    Cardinal PageUnit = 1;
    double PageScale = 1;
    QTransform Base;  // a container's space to the reference device's pixels
    std::optional<QPainterPath> Clip;  // image pixels; none: everywhere
    bool Antialias = false;
    bool Copy = false;
    // Pixel centres on whole coordinates, where the second kind puts them
    // unless a file asks for them half way between: there a point names a
    // pixel's corner, as in plain records and the toolkit's grid.
    bool WholeCentres = true;
};

}  // namespace

struct TEmfPlusPlayer::TImpl {
    TMetaDevice& D;
    double DpiX = ScreenDpi, DpiY = ScreenDpi;
    bool Started = false, Ended = false, GetDC = false;
    TPlusState S;
    std::vector<std::pair<Cardinal, TPlusState>> Stack;
    std::array<TPlusObject, Slots> Objects;
    // An object whose bytes come in several records.
    struct {
        Cardinal Flags = 0;
        std::size_t Total = 0;
        std::vector<Byte> Bytes;
    } Pending;

    explicit TImpl(TMetaDevice& Device) : D(Device) {}

    // ---------------------------------------------------------------- coordinates

    // Device pixels of a unit: 0 world and 1 display and 2 pixel are the
    // reference device's pixels; the rest by the header's resolution.
    double UnitX(Cardinal Unit) const { return Unit == 3 ? DpiX / 72 : Unit == 4 ? DpiX : Unit == 5 ? DpiX / 300 : Unit == 6 ? DpiX / 25.4 : 1; }
    double UnitY(Cardinal Unit) const { return Unit == 3 ? DpiY / 72 : Unit == 4 ? DpiY : Unit == 5 ? DpiY / 300 : Unit == 6 ? DpiY / 25.4 : 1; }

    QTransform Page() const {
        return QTransform::fromScale(UnitX(S.PageUnit) * S.PageScale, UnitY(S.PageUnit) * S.PageScale);
    }
    // The reference device's pixels are the enhanced metafile's device
    // pixels, whatever resolution the header gives for the other units.
    QTransform Full() const {
        const QTransform t = S.World * Page() * S.Base * D.DeviceToImage();
        return S.WholeCentres ? t * QTransform::fromTranslate(0.5, 0.5) : t;
    }
    static double Mean(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

    QRectF ImageRect() {
        const QImage* picture = D.Picture();
        return picture ? QRectF(picture->rect()) : QRectF();
    }
    // Shapes are cut to the picture with its own size again around it: the
    // rasterizer works through the whole of a shape however far it reaches.
    QRectF Guard() {
        const QRectF r = ImageRect();
        const double m = std::max(r.width(), r.height());
        return r.adjusted(-m, -m, m, m);
    }
    QPainterPath Everywhere() {
        QPainterPath p;
        p.addRect(Guard());
        return p;
    }
    QPainterPath CutFill(const QPainterPath& Path) { return ::CutFill(Path, Guard()); }
    QPainterPath CutStroke(const QPainterPath& Path) { return ::CutStroke(Path, Guard()); }

    // ---------------------------------------------------------------- paint

    const TPlusBrush* BrushAt(Cardinal Slot) const {
        return Slot < Slots ? std::get_if<TPlusBrush>(&Objects[Slot]) : nullptr;
    }

    // Fills a shape in image pixels with a brush.
    void Fill(const QPainterPath& Shape, const TPlusBrush& Brush) {
        if (Shape.isEmpty()) return;
        D.Spend(Shape.boundingRect());
        QImage* picture = D.Picture();
        if (!picture) return;
        const QPainterPath shape = CutFill(Shape);
        if (Brush.Kind == TPlusBrush::Solid && (Brush.Color >> 24) == 255) {
            // An opaque colour: the toolkit fills it on this thread.
            QPainter& p = *D.Painter();
            p.save();
            p.setRenderHint(QPainter::Antialiasing, S.Antialias);
            if (S.Clip)
                p.setClipPath(*S.Clip);
            else
                p.setClipping(false);
            p.fillPath(shape, Argb(Brush.Color));
            p.restore();
            return;
        }
        if (Brush.Kind == TPlusBrush::Solid && (Brush.Color >> 24) == 0 && !S.Copy) return;
        const QTransform toBrush = (Brush.HasTransform ? ToQt(Brush.Transform) * Full() : Full()).inverted();
        std::unique_ptr<TPlusPaint> paint;
        switch (Brush.Kind) {
        case TPlusBrush::Solid: paint = std::make_unique<TColourPaint>(Premultiplied(Brush.Color)); break;
        case TPlusBrush::Hatch: paint = std::make_unique<THatchPaint>(Brush.Color, Brush.Back, Brush.Style); break;
        case TPlusBrush::LinearGradient: paint = std::make_unique<TLinearPaint>(Brush, toBrush); break;
        case TPlusBrush::PathGradient: paint = std::make_unique<TPathPaint>(Brush, toBrush); break;
        case TPlusBrush::Texture:
            if (!Brush.Image || !Brush.Image->Bitmap) return;
            paint = std::make_unique<TBitmapPaint>(*Brush.Image->Bitmap, toBrush, true, Brush.Wrap);
            break;
        }
        FillWithPaint(*picture, shape, S.Clip ? &*S.Clip : nullptr, *paint, S.Copy, S.Antialias);
    }

    void Fill(const QPainterPath& Shape, Cardinal BrushField, bool IsColour) {
        if (IsColour) {
            TPlusBrush b;
            b.Color = BrushField;
            Fill(Shape, b);
        } else if (const TPlusBrush* b = BrushAt(BrushField)) {
            Fill(Shape, *b);
        }
    }

    // Strokes a path in world units with the pen of a slot.
    void Stroke(const QPainterPath& World, Cardinal PenSlot) {
        const TPlusPen* pen = PenSlot < Slots ? std::get_if<TPlusPen>(&Objects[PenSlot]) : nullptr;
        if (!pen || World.isEmpty()) return;
        const QTransform t = Full();
        // A width in another unit than the world's is so many of that unit
        // on the page.
        double width = pen->Width;
        if (pen->Unit != 0 && pen->Unit != 1) width *= UnitX(pen->Unit) / (UnitX(S.PageUnit) * S.PageScale);
        width *= Mean(t);
        // Never thinner than a pixel of the reference device, which at a
        // picture drawn smaller than that device is less than one of ours:
        // such lines are drawn as faint as the office suite draws them.
        const double most = std::max(1.0, std::max(ImageRect().width(), ImageRect().height()));
        const double least = std::min(1.0, Mean(D.DeviceToImage()));
        width = std::clamp(std::isfinite(width) ? width : 1.0, least, most);
        const QPainterPath path = CutStroke(t.map(World));
        D.Spend(path.boundingRect().adjusted(-width, -width, width, width));
        if (!D.Picture()) return;
        Fill(StrokeShape(path, *pen, width), pen->Brush);
    }

    // The points of a record drawn as lines or filled.
    QPainterPath Polygon(const std::vector<QPointF>& Points, bool Close) {
        QPainterPath p;
        if (Points.empty()) return p;
        p.addPolygon(QPolygonF(QList<QPointF>(Points.begin(), Points.end())));
        if (Close) p.closeSubpath();
        return p;
    }

    // ---------------------------------------------------------------- clip

    QPainterPath RegionPath(const TPlusRegion& Region, std::size_t Node, const QTransform& t, int Depth = 0) {
        if (Node >= Region.Nodes.size() || Depth > 64) return QPainterPath();
        const TPlusRegionNode& n = Region.Nodes[Node];
        switch (n.Type) {
        case 0x10000000: {
            QPainterPath p;
            p.addPolygon(t.map(QPolygonF(QRectF(QPointF(n.Rect.Left, n.Rect.Top), QPointF(n.Rect.Right, n.Rect.Bottom)))));
            p.closeSubpath();
            return p;
        }
        case 0x10000001: return CutFill(t.map(ToQt(n.Path)));
        case 0x10000002: return QPainterPath();
        case 0x10000003: return Everywhere();
        default: break;
        }
        const QPainterPath a = RegionPath(Region, n.Left, t, Depth + 1), b = RegionPath(Region, n.Right, t, Depth + 1);
        return Combined(a, b, n.Type);
    }

    static QPainterPath Combined(const QPainterPath& a, const QPainterPath& b, Cardinal Mode) {
        switch (Mode) {
        case 0: return b;
        case 1: return a.intersected(b);
        case 2: return a.united(b);
        case 3: return a.united(b).subtracted(a.intersected(b));
        case 4: return a.subtracted(b);
        case 5: return b.subtracted(a);
        default: return a;
        }
    }

    void Clip(const QPainterPath& Shape, Cardinal Mode) {
        S.Clip = Combined(S.Clip ? *S.Clip : Everywhere(), Shape, Mode);
    }

    // ---------------------------------------------------------------- images

    void Image(const TPlusImage& Image, QRectF Source, const QPointF& P0, const QPointF& P1, const QPointF& P2) {
        std::shared_ptr<const TDib> bitmap = Image.Bitmap;
        const QTransform t = Full();
        if (!Image.Metafile.empty()) {
            // A metafile is drawn by our own players at the size it is
            // shown, then placed as a bitmap.
            if (Nesting >= MaxNesting) return;
            const double w = QLineF(t.map(P0), t.map(P1)).length(), h = QLineF(t.map(P0), t.map(P2)).length();
            if (!(w >= 0.5 && h >= 0.5) || !std::isfinite(w) || !std::isfinite(h)) return;
            // No larger than the picture it is drawn into.
            const QRectF picture = ImageRect();
            const double fit = std::min(1.0, std::max({1.0, picture.width(), picture.height()}) / std::max(w, h));
            ++Nesting;
            try {
                TMetafileImage drawn = DrawMetafile(Image.Metafile.data(), Image.Metafile.size(),
                                                    Integer(std::ceil(w * fit)), Integer(std::ceil(h * fit)));
                auto dib = std::make_shared<TDib>();
                dib->Width = drawn.Width;
                dib->Height = drawn.Height;
                dib->Pixels = std::move(drawn.Pixels);
                bitmap = std::move(dib);
            } catch (const EInvalidGraphic&) {
                bitmap.reset();
            }
            --Nesting;
            Source = QRectF(0, 0, bitmap ? bitmap->Width : 0, bitmap ? bitmap->Height : 0);
        }
        if (!bitmap || bitmap->Pixels.empty() || Source.width() == 0 || Source.height() == 0) return;
        // The source rectangle's corners onto the three points.
        const double sw = Source.width(), sh = Source.height();
        const QPointF a = (P1 - P0) / sw, b = (P2 - P0) / sh;
        const QTransform toWorld =
            QTransform::fromTranslate(-Source.left(), -Source.top()) * QTransform(a.x(), a.y(), b.x(), b.y(), P0.x(), P0.y());
        const QTransform toImage = toWorld * t;
        if (!toImage.isInvertible()) return;
        QPainterPath shape;
        shape.addPolygon(toImage.map(QPolygonF(Source)));
        shape.closeSubpath();
        D.Spend(shape.boundingRect());
        QImage* picture = D.Picture();
        if (!picture) return;
        const TBitmapPaint paint(*bitmap, toImage.inverted());
        FillWithPaint(*picture, CutFill(shape), S.Clip ? &*S.Clip : nullptr, paint, S.Copy, true);
    }

    // ---------------------------------------------------------------- text

    static QFont MadeFont(const TPlusFont& Font) {
        QFont q;
        q.setFamily(Font.Family.empty() ? QStringLiteral("Arial")
                                        : QString::fromUtf16(Font.Family.data(), qsizetype(Font.Family.size())));
        q.setPixelSize(int(MadePixels));
        q.setHintingPreference(QFont::PreferNoHinting);
        q.setKerning(false);
        q.setBold(Font.Style & 1);
        q.setItalic(Font.Style & 2);
        q.setUnderline(Font.Style & 4);
        q.setStrikeOut(Font.Style & 8);
        return q;
    }

    // The font's em in world units. A size in another unit is converted
    // to the page's unit, but the page's scale still applies to it: real
    // files set a page scale and give their fonts in pixels so.
    double EmWorld(const TPlusFont& Font) const {
        if (Font.Unit == 0) return Font.EmSize;
        return Font.EmSize * UnitY(Font.Unit) / UnitY(S.PageUnit);
    }

    void String(const TRecord& r);
    void DriverString(const TRecord& r);

    // ---------------------------------------------------------------- records

    void Object(const TRecord& r) {
        const Cardinal slot = r.Flags & 0xFF, type = (r.Flags >> 8) & 0x7F;
        if (slot >= Slots) return;
        const Byte* data = r.P;
        std::size_t size = r.Size;
        if (r.Flags & FlagContinued) {
            // The whole object's size, then this record's part of it.
            if (size < 4) return;
            const std::size_t total = U32(data);
            if ((Pending.Flags & 0x7FFF) != (r.Flags & 0x7FFF) || Pending.Bytes.empty()) {
                Pending.Flags = r.Flags;
                Pending.Total = total;
                Pending.Bytes.clear();
            }
            if (size - 4 > Pending.Total - Pending.Bytes.size()) {
                Pending.Bytes.clear();  // more than the object claims: none of it is read
                return;
            }
            Pending.Bytes.insert(Pending.Bytes.end(), data + 4, data + size);
            if (Pending.Bytes.size() < Pending.Total) return;
            Objects[slot] = ReadPlusObject(type, Pending.Bytes.data(), Pending.Bytes.size());
            Pending.Bytes.clear();
            return;
        }
        // The last part of a continued object comes without the flag.
        if ((Pending.Flags & 0x7FFF) == (r.Flags & 0x7FFF) && !Pending.Bytes.empty() &&
            size <= Pending.Total - Pending.Bytes.size()) {
            Pending.Bytes.insert(Pending.Bytes.end(), data, data + size);
            data = Pending.Bytes.data();
            size = Pending.Bytes.size();
        }
        Objects[slot] = ReadPlusObject(type, data, size);
        Pending.Bytes.clear();
    }

    void Record(const TRecord& r);
};

void TEmfPlusPlayer::TImpl::String(const TRecord& r) {
    // brush, format slot, length, layout rectangle, the characters
    const Cardinal brush = r.U(0), formatSlot = r.U(4);
    const std::size_t length = r.U(8);
    const QRectF layout = QRectF(r.F(12), r.F(16), r.F(20), r.F(24));
    if (!r.Ok || length > r.Size / 2 || !r.Has(28, 2 * length)) return;
    const TPlusFont* font = r.Slot() < Slots ? std::get_if<TPlusFont>(&Objects[r.Slot()]) : nullptr;
    if (!font) return;
    const TPlusStringFormat* format = formatSlot < Slots ? std::get_if<TPlusStringFormat>(&Objects[formatSlot]) : nullptr;
    const TPlusStringFormat plain;
    const TPlusStringFormat& f = format ? *format : plain;
    QString text;
    for (std::size_t i = 0; i < length; ++i) text += QChar(char16_t(U16(r.P + 28 + 2 * i)));
    const double em = EmWorld(*font);
    if (!(std::abs(em) > 0) || !std::isfinite(em)) return;
    const QFont q = MadeFont(*font);
    const QFontMetricsF m(q);
    const double scale = em / MadePixels;
    // Lines: broken at line ends, and at spaces to fit a layout of some
    // width unless the format says no wrapping.
    const bool wrap = layout.width() > 0 && !(f.Flags & 0x1000);
    // The text keeps a sixth of an em clear of the layout's sides.
    const double margin = em / 6;
    const double room = (layout.width() - 2 * margin) / scale;
    std::vector<QString> lines;
    for (const QString& paragraph : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (!wrap || m.horizontalAdvance(paragraph) <= room) {
            lines.push_back(paragraph);
            continue;
        }
        // Word by word, each measured once with the space before it.
        QString line;
        double width = 0;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const double more = m.horizontalAdvance(line.isEmpty() ? word : QLatin1Char(' ') + word);
            if (!line.isEmpty() && width + more > room) {
                lines.push_back(line);
                line = word;
                width = m.horizontalAdvance(word);
            } else {
                line += line.isEmpty() ? word : QLatin1Char(' ') + word;
                width += more;
            }
        }
        lines.push_back(line);
        if (lines.size() > 10000) break;
    }
    const double lineHeight = m.lineSpacing() * scale;
    const double total = lineHeight * double(lines.size());
    double top = layout.top();
    if (layout.height() > 0) {
        if (f.LineAlign == 1) top += (layout.height() - total) / 2;
        if (f.LineAlign == 2) top += layout.height() - total;
    }
    // A right-to-left format lays each line out from the right: its near
    // side is the right one, and the line is ordered as such a paragraph
    // (a closing full stop to the left of a Latin text).
    const bool rtl = (f.Flags & 0x1) != 0;
    const Cardinal align = rtl && f.Align != 1 ? 2 - std::min<Cardinal>(f.Align, 2) : f.Align;
    QPainterPath shape;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double advance = m.horizontalAdvance(lines[i]) * scale;
        double x = layout.left() + margin;
        if (layout.width() > 0) {
            if (align == 1) x = layout.left() + (layout.width() - advance) / 2;
            if (align == 2) x = layout.right() - margin - advance;
        } else {
            if (align == 1) x = layout.left() - advance / 2;
            if (align == 2) x = layout.left() - margin - advance;
        }
        QPainterPath glyphs;
        // Right-to-left embedding and its end.
        glyphs.addText(QPointF(0, 0), q, rtl ? QChar(0x202B) + lines[i] + QChar(0x202C) : lines[i]);
        const double baseline = top + lineHeight * double(i) + m.ascent() * scale;
        shape.addPath((QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x, baseline)).map(glyphs));
    }
    QPainterPath clipped = Full().map(shape);
    if (layout.width() > 0 && layout.height() > 0 && !(f.Flags & 0x4000)) {
        QPainterPath box;
        box.addPolygon(Full().map(QPolygonF(layout)));
        box.closeSubpath();
        clipped = clipped.intersected(box);
    }
    clipped.setFillRule(Qt::WindingFill);
    Fill(clipped, brush, (r.Flags & FlagColour) != 0);
}

void TEmfPlusPlayer::TImpl::DriverString(const TRecord& r) {
    // brush, options, whether a matrix follows, glyph count, the glyphs
    // (u16), their positions (x f, y f), the matrix
    const Cardinal brush = r.U(0), options = r.U(4), matrix = r.U(8);
    const std::size_t count = r.U(12);
    if (!r.Ok || count > r.Size / 10 || !r.Has(16, 10 * count)) return;
    const TPlusFont* font = r.Slot() < Slots ? std::get_if<TPlusFont>(&Objects[r.Slot()]) : nullptr;
    // Glyph indices mean nothing without the font file they index.
    if (!font || !(options & 1)) return;
    const double em = EmWorld(*font);
    if (!(std::abs(em) > 0) || !std::isfinite(em)) return;
    const QFont q = MadeFont(*font);
    const QFontMetricsF m(q);
    const double scale = em / MadePixels;
    const std::size_t positions = 16 + 2 * count;
    QTransform extra;
    if (matrix != 0 && r.Has(positions + 8 * count, 24)) extra = r.Matrix(positions + 8 * count);
    QPainterPath shape;
    QPointF at(r.F(positions), r.F(positions + 4));
    for (std::size_t i = 0; i < count; ++i) {
        const QString c = QString(QChar(char16_t(U16(r.P + 16 + 2 * i))));
        // Each glyph at its own position, or after the one before with
        // realized advances.
        if (!(options & 4) || i == 0) at = QPointF(r.F(positions + 8 * i), r.F(positions + 8 * i + 4));
        QPainterPath glyph;
        glyph.addText(QPointF(0, 0), q, c);
        shape.addPath((QTransform::fromScale(scale, scale) * QTransform::fromTranslate(at.x(), at.y())).map(glyph));
        at.rx() += m.horizontalAdvance(c) * scale;
    }
    shape.setFillRule(Qt::WindingFill);
    Fill((extra * Full()).map(shape), brush, (r.Flags & FlagColour) != 0);
}

void TEmfPlusPlayer::TImpl::Record(const TRecord& r) {
    switch (r.Type) {
    case PlusHeader:
        // version, flags, logical resolution across and down
        Started = true;
        if (r.Has(8, 8) && r.U(8) > 0 && r.U(12) > 0 && r.U(8) < 100000 && r.U(12) < 100000) {
            DpiX = r.U(8);
            DpiY = r.U(12);
        }
        break;
    case PlusEndOfFile: Ended = true; break;
    case PlusGetDC: GetDC = true; break;
    case PlusObject: Object(r); break;
    case PlusClear: {
        const bool copy = S.Copy;
        S.Copy = true;
        QPainterPath all;
        all.addRect(ImageRect());
        Fill(all, r.U(0), true);
        S.Copy = copy;
        break;
    }
    case PlusFillRects:
    case PlusDrawRects: {
        const bool fill = r.Type == PlusFillRects;
        const std::size_t at = fill ? 8 : 4, count = r.U(fill ? 4 : 0);
        if (!r.Ok || count > r.Size / r.RectSize() || !r.Has(at, count * r.RectSize())) return;
        QPainterPath world;
        for (std::size_t i = 0; i < count; ++i) world.addRect(r.Rect(at + i * r.RectSize()));
        if (fill)
            Fill(Full().map(world), r.U(0), (r.Flags & FlagColour) != 0);
        else
            Stroke(world, r.Slot());
        break;
    }
    case PlusFillPolygon: {
        const std::vector<QPointF> p = r.Points(8, r.U(4));
        if (r.Ok) Fill(Full().map(Polygon(p, true)), r.U(0), (r.Flags & FlagColour) != 0);
        break;
    }
    case PlusDrawLines: {
        const std::vector<QPointF> p = r.Points(4, r.U(0));
        if (r.Ok) Stroke(Polygon(p, (r.Flags & FlagClosed) != 0), r.Slot());
        break;
    }
    case PlusFillEllipse:
    case PlusDrawEllipse: {
        const bool fill = r.Type == PlusFillEllipse;
        const QRectF box = r.Rect(fill ? 4 : 0);
        if (!r.Ok) return;
        QPainterPath world;
        world.addEllipse(box);
        if (fill)
            Fill(Full().map(world), r.U(0), (r.Flags & FlagColour) != 0);
        else
            Stroke(world, r.Slot());
        break;
    }
    case PlusFillPie:
    case PlusDrawPie:
    case PlusDrawArc: {
        // [brush,] start and sweep (degrees, clockwise as the page shows
        // them), the ellipse's box
        const std::size_t at = r.Type == PlusFillPie ? 4 : 0;
        const double start = r.F(at), sweep = std::clamp(r.F(at + 4), -3600.0, 3600.0);
        const QRectF box = r.Rect(at + 8);
        if (!r.Ok) return;
        QPainterPath world;
        if (r.Type == PlusDrawArc) {
            world.arcMoveTo(box, -start);
        } else {
            world.moveTo(box.center());
        }
        world.arcTo(box, -start, -sweep);
        if (r.Type != PlusDrawArc) world.closeSubpath();
        if (r.Type == PlusFillPie)
            Fill(Full().map(world), r.U(0), (r.Flags & FlagColour) != 0);
        else
            Stroke(world, r.Slot());
        break;
    }
    case PlusFillRegion:
        if (const TPlusRegion* region = std::get_if<TPlusRegion>(&Objects[r.Slot() % Slots])) {
            const Cardinal brush = r.U(0);
            if (r.Ok) Fill(RegionPath(*region, 0, Full()), brush, (r.Flags & FlagColour) != 0);
        }
        break;
    case PlusFillPath:
        if (const TPlusPath* path = std::get_if<TPlusPath>(&Objects[r.Slot() % Slots])) {
            const Cardinal brush = r.U(0);
            if (r.Ok) Fill(Full().map(ToQt(*path)), brush, (r.Flags & FlagColour) != 0);
        }
        break;
    case PlusDrawPath:
        if (const TPlusPath* path = std::get_if<TPlusPath>(&Objects[r.Slot() % Slots])) {
            const Cardinal pen = r.U(0);
            if (r.Ok) Stroke(ToQt(*path), pen);
        }
        break;
    case PlusFillClosedCurve:
    case PlusDrawClosedCurve: {
        // [brush,] tension, count, points
        const bool fill = r.Type == PlusFillClosedCurve;
        const std::size_t at = fill ? 4 : 0;
        const double tension = r.F(at);
        const std::vector<QPointF> p = r.Points(at + 8, r.U(at + 4));
        if (!r.Ok) return;
        QPainterPath world = CardinalSpline(p, tension, true);
        if (fill) {
            if (r.Flags & FlagClosed) world.setFillRule(Qt::WindingFill);
            Fill(Full().map(world), r.U(0), (r.Flags & FlagColour) != 0);
        } else {
            Stroke(world, r.Slot());
        }
        break;
    }
    case PlusDrawCurve: {
        // tension, offset, segments, count, points
        const double tension = r.F(0);
        const std::size_t offset = r.U(4), segments = r.U(8);
        const std::vector<QPointF> p = r.Points(16, r.U(12));
        if (!r.Ok) return;
        Stroke(CardinalSpline(p, tension, false, offset, segments), r.Slot());
        break;
    }
    case PlusDrawBeziers: {
        const std::vector<QPointF> p = r.Points(4, r.U(0));
        if (!r.Ok || p.empty()) return;
        QPainterPath world(p[0]);
        for (std::size_t i = 1; i + 2 < p.size(); i += 3) world.cubicTo(p[i], p[i + 1], p[i + 2]);
        Stroke(world, r.Slot());
        break;
    }
    case PlusDrawImage:
    case PlusDrawImagePoints: {
        // image attributes, source unit, source rectangle (floats), then
        // the destination: a rectangle, or a count (3) and three points
        const TPlusImage* image = std::get_if<TPlusImage>(&Objects[r.Slot() % Slots]);
        const QRectF source(r.F(8), r.F(12), r.F(16), r.F(20));
        if (!image || !r.Ok) return;
        if (r.Type == PlusDrawImage) {
            const QRectF dest = r.Rect(24);
            if (r.Ok) Image(*image, source, dest.topLeft(), dest.topRight(), dest.bottomLeft());
        } else {
            const std::vector<QPointF> p = r.Points(28, std::min<Cardinal>(r.U(24), 3));
            if (r.Ok && p.size() == 3) Image(*image, source, p[0], p[1], p[2]);
        }
        break;
    }
    case PlusDrawString: String(r); break;
    case PlusDrawDriverString: DriverString(r); break;
    case PlusSetAntiAliasMode: S.Antialias = (r.Flags & 1) != 0; break;
    case PlusSetPixelOffsetMode: {
        // high quality (2) and half (4) put the centres half way
        const Cardinal mode = r.Flags & 0xFF;
        S.WholeCentres = mode != 2 && mode != 4;
        break;
    }
    case PlusSetCompositingMode: S.Copy = (r.Flags & 0xFF) == 1; break;
    case PlusSave:
    case PlusBeginContainerNoParams:
    case PlusBeginContainer: {
        const std::size_t at = r.Type == PlusBeginContainer ? 32 : 0;
        const Cardinal index = r.U(at);
        if (!r.Ok || Stack.size() >= MaxSavedStates) return;
        Stack.emplace_back(index, S);
        if (r.Type == PlusBeginContainer) {
            // The source rectangle (in the record's unit) onto the
            // destination (world units); inside, a world of its own.
            const QRectF dest(r.F(0), r.F(4), r.F(8), r.F(12)), source(r.F(16), r.F(20), r.F(24), r.F(28));
            QTransform map;
            if (source.width() != 0 && source.height() != 0)
                map = QTransform::fromTranslate(-source.left(), -source.top()) *
                      QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height()) *
                      QTransform::fromTranslate(dest.left(), dest.top());
            S.Base = map * S.World * Page() * S.Base;
            S.World = QTransform();
            S.PageUnit = 2;
            S.PageScale = 1;
        } else if (r.Type == PlusBeginContainerNoParams) {
            S.Base = S.World * Page() * S.Base;
            S.World = QTransform();
            S.PageUnit = 2;
            S.PageScale = 1;
        }
        break;
    }
    case PlusRestore:
    case PlusEndContainer: {
        const Cardinal index = r.U(0);
        if (!r.Ok) return;
        for (std::size_t i = Stack.size(); i-- > 0;) {
            if (Stack[i].first != index) continue;
            S = Stack[i].second;
            Stack.resize(i);
            break;
        }
        break;
    }
    case PlusSetWorldTransform: {
        const QTransform m = r.Matrix(0);
        if (r.Ok) S.World = m;
        break;
    }
    case PlusResetWorldTransform: S.World = QTransform(); break;
    case PlusMultiplyWorldTransform:
    case PlusTranslateWorldTransform:
    case PlusScaleWorldTransform:
    case PlusRotateWorldTransform: {
        QTransform m;
        if (r.Type == PlusMultiplyWorldTransform) m = r.Matrix(0);
        if (r.Type == PlusTranslateWorldTransform) m = QTransform::fromTranslate(r.F(0), r.F(4));
        if (r.Type == PlusScaleWorldTransform) m = QTransform::fromScale(r.F(0), r.F(4));
        if (r.Type == PlusRotateWorldTransform) m.rotate(r.F(0));
        if (!r.Ok) return;
        S.World = (r.Flags & FlagAppend) ? S.World * m : m * S.World;
        break;
    }
    case PlusSetPageTransform: {
        const double scale = r.F(0);
        if (!r.Ok || !(scale > 0)) return;
        S.PageUnit = r.Flags & 0xFF;
        S.PageScale = scale;
        break;
    }
    case PlusResetClip: S.Clip.reset(); break;
    case PlusSetClipRect: {
        const QRectF box(r.F(0), r.F(4), r.F(8), r.F(12));
        if (!r.Ok) return;
        QPainterPath p;
        p.addPolygon(Full().map(QPolygonF(box)));
        p.closeSubpath();
        Clip(p, (r.Flags >> 8) & 0xF);
        break;
    }
    case PlusSetClipPath:
        if (const TPlusPath* path = std::get_if<TPlusPath>(&Objects[r.Slot() % Slots]))
            Clip(CutFill(Full().map(ToQt(*path))), (r.Flags >> 8) & 0xF);
        break;
    case PlusSetClipRegion:
        if (const TPlusRegion* region = std::get_if<TPlusRegion>(&Objects[r.Slot() % Slots])) {
            const Cardinal mode = (r.Flags >> 8) & 0xF;
            // An infinite region put in place is no clip at all.
            if (mode == 0 && !region->Nodes.empty() && region->Nodes[0].Type == 0x10000003)
                S.Clip.reset();
            else
                Clip(RegionPath(*region, 0, Full()), mode);
        }
        break;
    case PlusOffsetClip:
        if (S.Clip) {
            const QTransform t = Full();
            const QPointF d = t.map(QPointF(r.F(0), r.F(4))) - t.map(QPointF(0, 0));
            if (r.Ok) S.Clip->translate(d);
        }
        break;
    default: break;
    }
}

TEmfPlusPlayer::TEmfPlusPlayer(TMetaDevice& Device) : F(std::make_unique<TImpl>(Device)) {}

TEmfPlusPlayer::~TEmfPlusPlayer() = default;

bool TEmfPlusPlayer::PlainRecordsDrawn() const { return !F->Started || F->Ended || F->GetDC; }

void TEmfPlusPlayer::Comment(const Byte* Data, std::size_t Size) {
    for (std::size_t at = 0; Size - at >= 12;) {
        TRecord r;
        r.Type = U16(Data + at);
        r.Flags = U16(Data + at + 2);
        const std::size_t size = U32(Data + at + 4), dataSize = U32(Data + at + 8);
        // A record that does not fit the comment ends what can be read of it.
        if (size < 12 || size > Size - at) return;
        r.P = Data + at + 12;
        r.Size = std::min(dataSize, size - 12);
        at += size;
        // Records before the header are not of a file of the second kind.
        if (!F->Started && r.Type != PlusHeader) continue;
        F->GetDC = false;
        F->Record(r);
    }
}
