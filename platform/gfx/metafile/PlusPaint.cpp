#include "platform/gfx/metafile/PlusPaint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

Cardinal Scale(Cardinal Pixel, Cardinal By) {
    if (By >= 255) return Pixel;
    const auto m = [By](Cardinal c) { return (c * By + 127) / 255; };
    return (m(Pixel >> 24) << 24) | (m((Pixel >> 16) & 0xFF) << 16) | (m((Pixel >> 8) & 0xFF) << 8) | m(Pixel & 0xFF);
}

// Premultiplied S over D.
Cardinal Over(Cardinal S, Cardinal D) {
    const Cardinal a = S >> 24;
    if (a == 255) return S;
    if (a == 0) return D;
    return S + Scale(D, 255 - a);
}

// A and B mixed T / 256 of the way: the channels in pairs, as 16-bit
// lanes of one word.
inline Cardinal Lerp(Cardinal A, Cardinal B, Cardinal T) {
    const Cardinal rb = (((A & 0x00FF00FF) * (256 - T) + (B & 0x00FF00FF) * T) >> 8) & 0x00FF00FF;
    const Cardinal ag = (((A >> 8) & 0x00FF00FF) * (256 - T) + ((B >> 8) & 0x00FF00FF) * T) & 0xFF00FF00;
    return rb | ag;
}

int Wrapped(long long V, int N, bool Flip) {
    long long m = V % N;
    if (m < 0) m += N;
    if (Flip) {
        long long tile = V >= 0 ? V / N : (V - N + 1) / N;
        if (tile % 2 != 0) m = N - 1 - m;
    }
    return int(m);
}

// How the old pixels From make up the new ones To, averaging down: the
// first old pixel of each new one and the share of each old one it covers,
// in 65536ths that add up to a whole; new pixel i's shares are Weights
// [At[i], At[i + 1]).
struct TShares {
    std::vector<int> First;
    std::vector<std::size_t> At;
    std::vector<Cardinal> Weights;
};
TShares Shares(int From, int To) {
    TShares s;
    const double span = double(From) / To;
    s.At.push_back(0);
    for (int i = 0; i < To; ++i) {
        const double start = i * span, end = std::min(double(From), start + span);
        const int first = std::min(From - 1, int(start)), last = std::max(first, std::min(From - 1, int(std::ceil(end)) - 1));
        s.First.push_back(first);
        Cardinal given = 0;
        for (int k = first; k <= last; ++k) {
            const double cover = std::max(0.0, std::min(end, k + 1.0) - std::max(start, double(k)));
            const Cardinal w = k == last ? 65536 - given : std::min<Cardinal>(65536 - given, Cardinal(cover / span * 65536 + 0.5));
            s.Weights.push_back(w);
            given += w;
        }
        s.At.push_back(s.Weights.size());
    }
    return s;
}

inline void Add(Cardinal* Sum, Cardinal P, Cardinal W) {
    Sum[0] += (P & 0xFF) * W;
    Sum[1] += ((P >> 8) & 0xFF) * W;
    Sum[2] += ((P >> 16) & 0xFF) * W;
    Sum[3] += (P >> 24) * W;
}
inline Cardinal Mean(const Cardinal* Sum) {
    const auto c = [&](int i) { return std::min<Cardinal>(255, (Sum[i] + 32768) >> 16); };
    return c(0) | (c(1) << 8) | (c(2) << 16) | (c(3) << 24);
}

// A bitmap of Width x Height averaged down across to ToWidth columns: each
// new pixel the mean of the old ones it covers, by how much of each.
std::vector<Cardinal> ShrunkAcross(const std::vector<Cardinal>& Pixels, int Width, int Height, int ToWidth) {
    std::vector<Cardinal> out(std::size_t(ToWidth) * std::size_t(Height));
    const TShares x = Shares(Width, ToWidth);
    for (int y = 0; y < Height; ++y) {
        const Cardinal* in = Pixels.data() + std::size_t(y) * std::size_t(Width);
        Cardinal* to = out.data() + std::size_t(y) * std::size_t(ToWidth);
        for (int i = 0; i < ToWidth; ++i) {
            Cardinal sum[4] = {0, 0, 0, 0};
            const Cardinal* from = in + x.First[std::size_t(i)];
            for (std::size_t k = x.At[std::size_t(i)]; k < x.At[std::size_t(i) + 1]; ++k, ++from)
                Add(sum, *from, x.Weights[k]);
            to[i] = Mean(sum);
        }
    }
    return out;
}

// The same down, to ToHeight rows, a whole row at a time.
std::vector<Cardinal> ShrunkDown(const std::vector<Cardinal>& Pixels, int Width, int Height, int ToHeight) {
    std::vector<Cardinal> out(std::size_t(Width) * std::size_t(ToHeight));
    const TShares y = Shares(Height, ToHeight);
    std::vector<Cardinal> sums(std::size_t(Width) * 4);
    for (int j = 0; j < ToHeight; ++j) {
        std::fill(sums.begin(), sums.end(), 0);
        const Cardinal* row = Pixels.data() + std::size_t(y.First[std::size_t(j)]) * std::size_t(Width);
        for (std::size_t k = y.At[std::size_t(j)]; k < y.At[std::size_t(j) + 1]; ++k, row += Width)
            for (int i = 0; i < Width; ++i) Add(sums.data() + 4 * std::size_t(i), row[i], y.Weights[k]);
        Cardinal* to = out.data() + std::size_t(j) * std::size_t(Width);
        for (int i = 0; i < Width; ++i) to[i] = Mean(sums.data() + 4 * std::size_t(i));
    }
    return out;
}

}  // namespace

void TColourPaint::Row(int, int, int Count, Cardinal* Out) const { std::fill(Out, Out + Count, FColour); }

TBitmapPaint::TBitmapPaint(const TDib& Bitmap, const QTransform& ImageToBitmap, bool Tiled, Cardinal Wrap,
                           Cardinal Alpha)
    : FTiled(Tiled), FWrap(Wrap), FAlpha(Alpha) {
    FWidth = Bitmap.Width;
    FHeight = Bitmap.Height;
    QTransform t = ImageToBitmap;
    // Averaged down first where a pixel of the picture spans more than one
    // of the bitmap: smoothing samples neighbours only, and would show a
    // large picture shrunk to a logo as noise, and fine patterns (a
    // dither, a checker) as coarse ones.
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    const int w = sx > 1 && std::isfinite(sx) ? std::max(1, int(std::lround(FWidth / sx))) : FWidth;
    const int h = sy > 1 && std::isfinite(sy) ? std::max(1, int(std::lround(FHeight / sy))) : FHeight;
    if ((w < FWidth || h < FHeight) && !Tiled) {
        // Only along the sides that shrink.
        if (w == FWidth)
            FPixels = ShrunkDown(Bitmap.Pixels, w, FHeight, h);
        else if (h == FHeight)
            FPixels = ShrunkAcross(Bitmap.Pixels, FWidth, FHeight, w);
        else
            FPixels = ShrunkDown(ShrunkAcross(Bitmap.Pixels, FWidth, FHeight, w), w, FHeight, h);
        t = t * QTransform::fromScale(double(w) / FWidth, double(h) / FHeight);
        FWidth = w;
        FHeight = h;
    } else {
        FPixels = Bitmap.Pixels;
    }
    FM[0] = t.m11(), FM[1] = t.m12(), FM[2] = t.m21(), FM[3] = t.m22(), FM[4] = t.dx(), FM[5] = t.dy();
}

TBitmapPaint::~TBitmapPaint() = default;

void TBitmapPaint::Row(int X, int Y, int Count, Cardinal* Out) const {
    const auto pixel = [&](long long x, long long y) -> Cardinal {
        if (FTiled) {
            x = Wrapped(x, FWidth, FWrap & 1);
            y = Wrapped(y, FHeight, FWrap & 2);
        } else {
            x = std::clamp<long long>(x, 0, FWidth - 1);
            y = std::clamp<long long>(y, 0, FHeight - 1);
        }
        return FPixels[std::size_t(y) * std::size_t(FWidth) + std::size_t(x)];
    };
    // The map is affine: along a row each pixel moves the sample by the
    // same step.
    const double px = X + 0.5, py = Y + 0.5;
    double u = FM[0] * px + FM[2] * py + FM[4] - 0.5, v = FM[1] * px + FM[3] * py + FM[5] - 0.5;
    for (int i = 0; i < Count; ++i, u += FM[0], v += FM[1]) {
        if (!std::isfinite(u) || !std::isfinite(v) || std::abs(u) > 1e9 || std::abs(v) > 1e9) {
            Out[i] = 0;
            continue;
        }
        const double fu = std::floor(u), fv = std::floor(v);
        const long long x0 = (long long)fu, y0 = (long long)fv;
        const Cardinal tx = Cardinal((u - fu) * 256), ty = Cardinal((v - fv) * 256);
        const Cardinal top = Lerp(pixel(x0, y0), pixel(x0 + 1, y0), tx);
        const Cardinal bottom = Lerp(pixel(x0, y0 + 1), pixel(x0 + 1, y0 + 1), tx);
        Out[i] = Scale(Lerp(top, bottom, ty), FAlpha);
    }
}

void FillWithPaint(QImage& Target, const QPainterPath& Shape, const QPainterPath* Clip, const TPlusPaint& Paint,
                   bool Copy, bool Antialias) {
    QRectF bounds = Shape.boundingRect().adjusted(-1, -1, 1, 1);
    if (Clip) bounds = bounds.intersected(Clip->boundingRect().adjusted(-1, -1, 1, 1));
    const QRect box = bounds.toAlignedRect().intersected(Target.rect());
    if (box.isEmpty()) return;
    // The coverage in bands of a million pixels at most, each drawn in
    // opaque white: its alpha is how much of each pixel the shape covers.
    const int band = std::clamp((1 << 20) / std::max(1, box.width()), 1, box.height());
    QImage mask(box.width(), band, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) throw std::bad_alloc();
    std::vector<Cardinal> colours(std::size_t(box.width()));
    for (int top = box.top(); top <= box.bottom(); top += band) {
        const int rows = std::min(band, box.bottom() + 1 - top);
        mask.fill(0);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing, Antialias);
            p.translate(-box.left(), -top);
            if (Clip) p.setClipPath(*Clip);
            p.fillPath(Shape, Qt::white);
        }
        for (int y = 0; y < rows; ++y) {
            const auto* cover = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            auto* out = reinterpret_cast<Cardinal*>(Target.scanLine(top + y)) + box.left();
            // The paint only where the shape covers something.
            int x = 0;
            while (x < box.width()) {
                if (qAlpha(cover[x]) == 0) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < box.width() && qAlpha(cover[end]) != 0) ++end;
                Paint.Row(box.left() + x, top + y, end - x, colours.data() + x);
                for (int i = x; i < end; ++i) {
                    const Cardinal c = Cardinal(qAlpha(cover[i]));
                    out[i] = Copy ? Scale(colours[std::size_t(i)], c) + Scale(out[i], 255 - c)
                                  : Over(Scale(colours[std::size_t(i)], c), out[i]);
                }
                x = end;
            }
        }
    }
}
