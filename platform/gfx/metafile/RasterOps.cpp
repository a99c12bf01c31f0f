#include "platform/gfx/metafile/RasterOps.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gfx/metafile/PlusPaint.h"

namespace {

constexpr Cardinal White = 0xFFFFFF;

// A premultiplied pixel as the colour it shows on white paper.
Cardinal OnWhite(QRgb p) {
    const Cardinal back = 255 - Cardinal(qAlpha(p));
    return ((Cardinal(qRed(p)) + back) << 16) | ((Cardinal(qGreen(p)) + back) << 8) | (Cardinal(qBlue(p)) + back);
}

// A premultiplied pixel's own colour.
Cardinal Unpremultiplied(QRgb p) {
    const Cardinal a = Cardinal(qAlpha(p));
    if (a == 255 || a == 0) return p & White;
    const auto c = [a](Cardinal v) { return std::min<Cardinal>(255, (v * 255 + a / 2) / a); };
    return (c(Cardinal(qRed(p))) << 16) | (c(Cardinal(qGreen(p))) << 8) | c(Cardinal(qBlue(p)));
}

// The result written over what was there.
void Put(QRgb& Pixel, Cardinal Result) {
    if (qAlpha(Pixel) == 0 && Result == White) return;
    Pixel = 0xFF000000 | Result;
}

bool UsesPattern(Cardinal r) { return ((r >> 4) & 0xF) != (r & 0xF); }
bool UsesSource(Cardinal r) { return ((r >> 2) & 0x33) != (r & 0x33); }
bool UsesDestination(Cardinal r) { return ((r >> 1) & 0x55) != (r & 0x55); }

// A layer the size of Box drawn by Paint, transparent where it draws nothing.
template <class F> QImage Layer(const QRect& Box, F&& Paint) {
    QImage layer(Box.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) throw std::bad_alloc();
    layer.fill(0);
    QPainter p(&layer);
    p.translate(-Box.topLeft());
    Paint(p);
    return layer;
}

// The pixels of a bitmap's part. Smoothing an enlarged bitmap reads the
// neighbours of each pixel; from the part alone it holds the part's edge
// pixels, where the whole bitmap would lend it rows the record leaves out
// (an icon's mask would grow a grey line along its edge).
TDib Part(const QImage& Source, const QRect& Rect) {
    const QImage part = Source.copy(Rect);
    TDib dib;
    dib.Width = part.width();
    dib.Height = part.height();
    dib.Pixels.resize(std::size_t(dib.Width) * std::size_t(dib.Height));
    for (int y = 0; y < dib.Height; ++y)
        std::copy_n(reinterpret_cast<const Cardinal*>(part.constScanLine(y)), dib.Width,
                    dib.Pixels.begin() + std::ptrdiff_t(y) * dib.Width);
    return dib;
}

}  // namespace

bool RopUsesSource(Cardinal Rop) { return UsesSource((Rop >> 16) & 0xFF); }

Cardinal Rop3(Cardinal Rop, Cardinal P, Cardinal S, Cardinal D) {
    Cardinal out = 0;
    for (Cardinal m = 0; m < 8; ++m) {
        if (((Rop >> m) & 1) == 0) continue;
        out |= ((m & 4) ? P : ~P) & ((m & 2) ? S : ~S) & ((m & 1) ? D : ~D);
    }
    return out & White;
}

Cardinal Rop2(Cardinal Rop, Cardinal P, Cardinal D) {
    const Cardinal t = (Rop - 1) & 15;
    Cardinal out = 0;
    for (Cardinal m = 0; m < 4; ++m) {
        if (((t >> m) & 1) == 0) continue;
        out |= ((m & 2) ? P : ~P) & ((m & 1) ? D : ~D);
    }
    return out & White;
}

void MixRop2(QImage& Target, const QImage& Layer, const QPoint& At, const QRegion& Clip, Cardinal Rop) {
    for (const QRect& r : Clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(Target.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(Layer.constScanLine(y - At.y()));
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = in[x - At.x()];
                if (qAlpha(p) < 128) continue;
                Put(out[x], Rop2(Rop, Unpremultiplied(p), OnWhite(out[x])));
            }
        }
    }
}

void DrawBlt(const TBltTarget& T, const TMetaBlt& B, const QTransform& SourceToImage, const QPolygonF& Dest,
             const QBrush& Brush, const QPointF& BrushOrigin) {
    QPainter& p = T.Painter;
    if (T.Clip)
        p.setClipRegion(*T.Clip);
    else
        p.setClipping(false);
    const Cardinal rop = (B.Rop >> 16) & 0xFF;
    QImage source;
    QRectF sourceRect;
    if (B.Source) {
        const TDib& dib = *B.Source;
        source = QImage(reinterpret_cast<const uchar*>(dib.Pixels.data()), dib.Width, dib.Height,
                        qsizetype(dib.Width) * 4, QImage::Format_ARGB32_Premultiplied);
        sourceRect = QRectF(B.SourceRect.Left, B.SourceRect.Top, B.SourceRect.Width(), B.SourceRect.Height())
                         .normalized()
                         .intersected(QRectF(source.rect()));
        if (sourceRect.isEmpty()) return;
        if (B.KeyColour) {
            // The key colour is left out of the copy.
            source = source.copy();
            const QRgb key = qRgb(int(B.Key & 0xFF), int((B.Key >> 8) & 0xFF), int((B.Key >> 16) & 0xFF));
            for (int y = 0; y < source.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
                for (int x = 0; x < source.width(); ++x)
                    if ((row[x] | 0xFF000000) == key) row[x] = 0;
            }
        }
    }

    if (B.Source && (rop == 0xCC || B.Blend || B.KeyColour)) {
        // Mixed in by our own paint: the toolkit draws a scaled, turned or
        // see-through image on threads it starts.
        const QTransform& toImage = SourceToImage;
        if (!toImage.isInvertible()) return;
        QPainterPath shape;
        shape.addPolygon(toImage.map(QPolygonF(sourceRect)));
        shape.closeSubpath();
        QPainterPath clip;
        if (T.Clip) clip.addRegion(*T.Clip);
        const bool upright = toImage.m12() == 0 && toImage.m21() == 0;
        const Cardinal alpha = B.Blend ? Cardinal(std::clamp(B.ConstantAlpha, 0, 255)) : 255;
        const QRect part = sourceRect.toAlignedRect();
        const QTransform imageToPart = (QTransform::fromTranslate(part.x(), part.y()) * toImage).inverted();
        const TBitmapPaint paint(Part(source, part), imageToPart, false, 0, alpha);
        FillWithPaint(T.Image, shape, T.Clip ? &clip : nullptr, paint, false, !upright);
        return;
    }
    if (!B.Source && rop == 0xF0 && Brush.style() == Qt::TexturePattern) {
        // A pattern tiled by our own paint, from the brush's origin.
        const QImage tile = Brush.textureImage();
        if (tile.isNull() || tile.format() != QImage::Format_ARGB32_Premultiplied) return;
        QPainterPath shape, clip;
        shape.addPolygon(Dest);
        shape.closeSubpath();
        if (T.Clip) clip.addRegion(*T.Clip);
        const TBitmapPaint paint(Part(tile, tile.rect()), QTransform::fromTranslate(-BrushOrigin.x(), -BrushOrigin.y()),
                                 true);
        FillWithPaint(T.Image, shape, T.Clip ? &clip : nullptr, paint, false, false);
        return;
    }
    if (!B.Source && (rop == 0xF0 || rop == 0x00 || rop == 0xFF)) {
        // PATCOPY, BLACKNESS, WHITENESS: a plain fill.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrushOrigin(BrushOrigin);
        p.setPen(Qt::NoPen);
        p.setBrush(rop == 0xF0 ? Brush : QBrush(rop == 0 ? Qt::black : Qt::white));
        p.drawPolygon(Dest);
        p.restore();
        return;
    }

    // Any other operation, pixel by pixel: the source as a copy draws it
    // there, the pattern as the brush paints it.
    const QRect box = Dest.boundingRect().toAlignedRect().intersected(T.Image.rect());
    if (box.isEmpty()) return;
    const bool needSource = B.Source && UsesSource(rop);
    const QImage cover = Layer(box, [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing, false);
        // The source smoothed as a copy is: a mask and its image enlarged
        // together stay in step.
        q.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (needSource) {
            // Our own paint into the layer, as for a copy.
            QPainterPath shape;
            shape.addPolygon(SourceToImage.map(QPolygonF(sourceRect)));
            shape.closeSubpath();
            if (!SourceToImage.isInvertible()) return;
            const QRect part = sourceRect.toAlignedRect();
            const QTransform toLayer = QTransform::fromTranslate(part.x(), part.y()) * SourceToImage *
                                       QTransform::fromTranslate(-box.left(), -box.top());
            QImage* layer = static_cast<QImage*>(q.device());
            q.end();
            QPainterPath placed = QTransform::fromTranslate(-box.left(), -box.top()).map(shape);
            FillWithPaint(*layer, placed, nullptr, TBitmapPaint(Part(source, part), toLayer.inverted()), true, false);
        } else {
            q.setPen(Qt::NoPen);
            q.setBrush(Qt::black);
            q.drawPolygon(Dest);
        }
    });
    QImage pattern;
    if (UsesPattern(rop))
        pattern = Layer(box, [&](QPainter& q) {
            q.setBrushOrigin(BrushOrigin);
            q.fillRect(box, Brush.style() == Qt::NoBrush ? QBrush(Qt::white) : Brush);
        });
    const bool needDest = UsesDestination(rop);
    const QRegion clip = T.Clip ? T.Clip->intersected(box) : QRegion(box);
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(T.Image.scanLine(y));
            const auto* c = reinterpret_cast<const QRgb*>(cover.constScanLine(y - box.top()));
            const auto* pat = pattern.isNull() ? nullptr : reinterpret_cast<const QRgb*>(pattern.constScanLine(y - box.top()));
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb s = c[x - box.left()];
                if (qAlpha(s) < 128) continue;
                const Cardinal P = pat ? Unpremultiplied(pat[x - box.left()]) : 0;
                const Cardinal S = needSource ? Unpremultiplied(s) : 0;
                const Cardinal D = needDest ? OnWhite(out[x]) : 0;
                Put(out[x], Rop3(rop, P, S, D));
            }
        }
    }
}
