// TGIFImage as a picture: frame bitmaps and masks, palettes, the composite
// bitmap, drawing into a canvas, assignment from and to other graphics, and
// the registration with TPicture.

#include "media/GIFPicture.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "media/GIFColors.h"
#include "media/GIFPainter.h"
#include "media/GIFStreamIO.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Icon.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Clipbrd.h"

namespace GIFImage {

namespace {

// Resets a flag when leaving the scope.
class TFlagGuard {
public:
    // Sets the caller's flag on entry and clears it on exit, even when the scope is left by an
    // exception. Palette() and Draw() test their flag before making a guard: Palette() raises
    // while its flag is set, and Draw() returns at once, so a call that comes back into them is
    // caught. The exit always writes false, whatever the flag held before.
    explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    // A copy would hold the same flag and clear it a second time when either copy is destroyed.
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    // A reference to the caller's flag, so the guard must not outlive the object that owns it.
    bool& FFlag;
};

// Fills the slots the palette has and leaves every other slot zero (black). For example, a palette
// of 4 entries fills slots 0 to 3, and slots 4 to 255 stay {0,0,0,0}.
std::vector<TRGBQuad> TableOf(HPALETTE Palette) {
    // 256 slots as the frame bitmaps have them, so that copies between the
    // composite and frame 0 move indices unchanged.
    std::vector<TRGBQuad> table(256);
    // The clamp keeps a palette of more than 256 entries from writing past the table.
    const int n = std::min(PaletteEntryCount(Palette), 256);
    for (int i = 0; i < n; ++i) {
        const TPaletteEntry& e = Palette->Entries[std::size_t(i)];
        // TRGBQuad stores blue first, so the fields are swapped out of the entry's red-green-blue
        // order.
        table[std::size_t(i)] = TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0};
    }
    return table;
}

// The part of Rect that stands for the area (Left, Top, Width, Height) of a
// W x H screen; multiply first, then divide, so the edges of neighbouring
// frames meet.
TRect Place(const TRect& Rect, Integer W, Integer H, Integer Left, Integer Top, Integer Width, Integer Height) {
    // The sizes are taken in 64 bits so that the products below cannot overflow. For example, with
    // Rect 0..200 wide, W = 100, Left = 10 and Width = 30, the frame spans 20..80. A neighbour
    // that starts at 40 begins at 80, because both edges come from the same formula.
    const Int64 rw = Int64(Rect.Right) - Rect.Left, rh = Int64(Rect.Bottom) - Rect.Top;
    return TRect{Integer(Rect.Left + Int64(Left) * rw / W), Integer(Rect.Top + Int64(Top) * rh / H),
                 Integer(Rect.Left + Int64(Left + Width) * rw / W), Integer(Rect.Top + Int64(Top + Height) * rh / H)};
}

// Copies of a Width x Height image starting at (X0, Y0), every StepX and
// StepY, while a copy starts inside Rect; the canvas is clipped to Rect
// meanwhile so that the last row and column do not spill over the neighbours.
template <class F>
void ForEachTile(TCanvas& ACanvas, const TRect& Rect, Integer X0, Integer Y0, Integer Width, Integer Height,
                 Integer StepX, Integer StepY, F Copy) {
    // A zero or negative step would never leave the loops below, and an empty image has nothing to
    // copy.
    if (StepX <= 0 || StepY <= 0 || Width <= 0 || Height <= 0) return;
    const TRect oldClip = ACanvas.ClipRect();
    // Intersecting with the current clip means the tiles never draw outside what the caller had
    // already clipped to.
    const TRect clip = IntersectRect(oldClip, Rect);
    if (clip.IsEmpty()) return;
    ACanvas.SetClipRect(clip);
    // The caller's clip comes back even if Copy throws.
    auto unclip = ScopeExit([&] { ACanvas.SetClipRect(oldClip); });
    // The positions are 64-bit so that adding a step near Rect.Right cannot overflow. For example,
    // Rect 0..250 with a step of 100 copies at 0, 100 and 200, and the last copy is cut at 250.
    for (Int64 y = Y0; y < Rect.Bottom; y += StepY)
        for (Int64 x = X0; x < Rect.Right; x += StepX)
            Copy(TRect{Integer(x), Integer(y), Integer(x + Width), Integer(y + Height)});
}

}  // namespace

// ---------------------------------------------------------------------------
// Frames

void TGIFSubImage::FreeBitmap() {
    // Drops all three caches of the frame; the next Bitmap(), Mask() or Palette() call rebuilds
    // them.
    FBitmap.reset();
    FMask.reset();
    FPalette.reset();
}

// Takes the first that exists: the built bitmap's palette, the cached one, the web cube while
// dithering, the frame's own table exported, then the picture's palette. The last is not cached
// here, and it is nullptr when the frame has no picture.
HPALETTE TGIFSubImage::Palette() {
    if (FBitmap) return FBitmap->Palette();
    if (FPalette) return FPalette.get();
    // While dithering, the ditherer's output indices are written into a bitmap that gets this
    // palette (see BuildBitmap).
    if (FImage && FImage->DitheringFrames()) {
        FPalette.reset(CreateWebCubePalette());
        return FPalette.get();
    }
    // The exported table is kept in FPalette, so the frame owns it until FreeBitmap.
    if (FLocalPalette->Count() > 0) {
        FPalette.reset(FLocalPalette->ExportPalette());
        return FPalette.get();
    }
    return FImage ? FImage->Palette() : nullptr;
}

TBitmap* TGIFSubImage::Bitmap() {
    // This can still be nullptr when the rendering was stopped by EAbort.
    if (!FBitmap) BuildBitmap();
    return FBitmap.get();
}

const TBitmap* TGIFSubImage::Mask() {
    // Called only to build the bitmap, since the mask is made in the same pass. The mask is null
    // when the frame has no transparent pixels.
    Bitmap();
    return FMask.get();
}

void TGIFSubImage::BuildBitmap() {
    // The old bitmap is dropped before Palette() is called. Otherwise Palette() would return the
    // old bitmap's palette instead of choosing one again.
    FBitmap.reset();
    FMask.reset();
    HPALETTE palette = Palette();
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf8bit);
    // An empty frame gets a bitmap of its size and table, but no pixel data is written to it.
    if (Empty()) {
        bmp->SetColorTable(TableOf(palette));
        bmp->SetSize(Width(), Height());
        FBitmap = std::move(bmp);
        return;
    }
    // Without a graphic control extension there is no transparent index, and the 0 set below is
    // never compared with anything.
    const bool wantMask = FTransparent && FGCE;
    const Byte transparentIndex = FGCE ? FGCE->TransparentColorIndex() : 0;
    std::unique_ptr<TBitmap> mask;
    if (wantMask) {
        mask = std::make_unique<TBitmap>();
        mask->SetPixelFormat(pf1bit);
        mask->SetSize(Width(), Height());
        // Every mask bit starts at 0 (opaque); a bit set to 1 marks a transparent pixel.
        for (Integer y = 0; y < Height(); ++y) std::memset(mask->ScanLine(y), 0, std::size_t(mask->BytesPerScanLine()));
    }
    // The mask is kept only when at least one pixel was transparent, so Draw copies plainly
    // otherwise.
    bool anyTransparent = false;
    try {
        if (FImage) FImage->ReportProgress(this, psStarting, 0, "Rendering...");
        TDIBWriter writer(bmp.get(), palette, Height(), Width(), pf8bit);
        if (FImage && FImage->DitheringFrames()) {
            TGIFColorMap& map = ActiveColorMap();
            TNetscapeColorLookup lookup;
            // The engine picks the column for each step, so x comes from engine.Column() and not
            // from i. Skip moves the engine past a transparent pixel without changing its error
            // state through ProcessPixel.
            TFloydSteinbergDitherer engine(Width(), &lookup);
            for (Integer y = 0; y < Height(); ++y) {
                const Byte* src = FData.data() + std::size_t(y) * std::size_t(Width());
                Byte* dst = writer.RowAddress(y);
                Byte* m = mask ? mask->ScanLine(y) : nullptr;
                for (Integer i = 0; i < Width(); ++i) {
                    const Integer x = engine.Column();
                    if (m && src[x] == transparentIndex) {
                        // Mask bits run from the most significant bit: x = 10 sets bit 0x80 >> 2 =
                        // 0x20 of byte 1.
                        m[x >> 3] = Byte(m[x >> 3] | (0x80 >> (x & 7)));
                        anyTransparent = true;
                        engine.Skip();
                        continue;
                    }
                    // Indices past the table show black, as in the plain bitmap.
                    const TGIFColor c = src[x] < map.Count() ? map.Entry(src[x]) : TGIFColor{};
                    int r, g, b;
                    // Only the returned index is used here; r, g and b are outputs the call fills
                    // in.
                    dst[x] = Byte(engine.ProcessPixel(c.Red, c.Green, c.Blue, r, g, b));
                }
                engine.EndRow();
                // FImage is known to be non-null on this branch. Progress is sent every 32 rows (y
                // = 31, 63, ...); for example, with Height 128 and y = 63 the percentage is 64 *
                // 100 / 128 = 50.
                if ((y & 31) == 31)
                    FImage->ReportProgress(this, psRunning, Byte(Int64(y + 1) * 100 / Height()), "Rendering...");
            }
        } else {
            for (Integer y = 0; y < Height(); ++y) {
                const Byte* src = FData.data() + std::size_t(y) * std::size_t(Width());
                // Without dithering the indices are copied unchanged, and the bitmap's table gives
                // them their colours.
                std::memcpy(writer.RowAddress(y), src, std::size_t(Width()));
                if (mask) {
                    Byte* m = mask->ScanLine(y);
                    for (Integer x = 0; x < Width(); ++x)
                        if (src[x] == transparentIndex) {
                            m[x >> 3] = Byte(m[x >> 3] | (0x80 >> (x & 7)));
                            anyTransparent = true;
                        }
                }
                if (FImage && (y & 31) == 31)
                    FImage->ReportProgress(this, psRunning, Byte(Int64(y + 1) * 100 / Height()), "Rendering...");
            }
        }
        // The pixels are put into the bitmap only after every row has been written.
        writer.Install();
    } catch (const EAbort&) {
        // The user stopped the rendering: the frame stays unbuilt.
        if (FImage) FImage->ReportProgress(this, psEnding, 0, "Rendering...");
        // FBitmap and FMask stay null because they were reset at the start, so the next Bitmap()
        // call renders the frame again.
        return;
    }
    if (FImage) FImage->ReportProgress(this, psEnding, 100, "Rendering...");
    FBitmap = std::move(bmp);
    // If no pixel matched, the mask is discarded here with the local unique_ptr.
    if (anyTransparent) FMask = std::move(mask);
}

void TGIFSubImage::Draw(TCanvas& ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile) {
    // A picture without a size or an empty frame draws nothing; Place() and the tile steps below
    // divide by, or step by, the picture's size.
    if (!FImage || FImage->Width() <= 0 || FImage->Height() <= 0 || Empty()) return;
    TBitmap* bmp = Bitmap();
    if (bmp == nullptr || bmp->Empty()) return;
    // FMask is read after Bitmap() has built it; without DoTransparent the mask is ignored and the
    // frame is copied opaque.
    const TBitmap* mask = DoTransparent ? FMask.get() : nullptr;
    const TRect all{0, 0, bmp->Width(), bmp->Height()};
    auto copy = [&](const TRect& dest) {
        if (mask) ACanvas.CopyMasked(dest, *bmp, all, *mask);
        else ACanvas.CopyFromBitmap(dest, *bmp, all);
    };
    // When tiling, each cell is the picture's size and the frame sits at its offset inside it. For
    // example, with a 100-pixel-wide picture, a frame at left 10 and Rect 0..300, copies go to 10,
    // 110 and 210. Otherwise the frame is scaled into its share of Rect.
    if (DoTile)
        ForEachTile(ACanvas, Rect, Rect.Left + Left(), Rect.Top + Top(), Width(), Height(), FImage->Width(),
                    FImage->Height(), copy);
    else
        copy(Place(Rect, FImage->Width(), FImage->Height(), Left(), Top(), Width(), Height()));
}

void TGIFSubImage::AssignFromBitmap(const TBitmap& Source) {
    if (FImage) FImage->ReportProgress(this, psStarting, 0, "Converting...");
    // The extensions, transparency and local table of the old content are dropped first, so none
    // of them apply to the new pixels.
    FExtensions.Clear();
    FGCE = nullptr;
    FTransparent = false;
    FLocalPalette->Clear();
    // FData is written below as Width() x Height() bytes, one byte per pixel, row by row.
    SetSize(Source.Width(), Source.Height());
    if (FImage) {
        // A frame larger than the picture grows it, as reading does.
        const Int64 right = Int64(Left()) + Width(), bottom = Int64(Top()) + Height();
        // GIF stores sizes in 16 bits. For example, Left 65000 with Width 600 gives right = 65600,
        // which cannot be written, so an exception is raised.
        if (right > 0xFFFF || bottom > 0xFFFF) throw GIFException("Invalid image dimensions");
        bool grew = false;
        if (right > FImage->Width()) {
            ReportWarning(gsWarning, "Image width too small for contained frames");
            FImage->Header().SetWidth(Integer(right));
            grew = true;
        }
        if (bottom > FImage->Height()) {
            ReportWarning(gsWarning, "Image height too small for contained frames");
            FImage->Header().SetHeight(Integer(bottom));
            grew = true;
        }
        if (grew) ReportWarning(gsWarning, "Image exceeds Logical Screen size");
        // The limit is checked after the screen may have grown, so it applies to the size that
        // composites will really have.
        if (Int64(FImage->Width()) * FImage->Height() > TGIFImage::MaxFramePixels)
            throw GIFException("Logical screen of " + std::to_string(FImage->Width()) + " x " +
                               std::to_string(FImage->Height()) + " pixels exceeds the limit of " +
                               std::to_string(TGIFImage::MaxFramePixels) + " pixels");
    }
    const TBitmap* from = &Source;
    std::unique_ptr<TBitmap> reduced;
    int bits = Source.BitsPerPixel();
    // Depths other than 1, 4 and 8 are reduced to a palette first. Without a picture, fixed
    // defaults are used for the method, the dither mode and the 8 bits.
    if (bits != 1 && bits != 4 && bits != 8 && !Source.Empty()) {
        reduced = ReduceBitmapColors(Source, FImage ? FImage->ColorReduction() : rmNetscape,
                                     FImage ? FImage->DitherMode() : dmNearest, FImage ? FImage->ReductionBits() : 8,
                                     nullptr);
        // A mode that yields nothing (a caller's palette that is not there)
        // falls back to the exact colours read below.
        if (reduced && !reduced->Empty()) {
            from = reduced.get();
            bits = from->BitsPerPixel();
        }
    }
    const Integer w = Width(), h = Height();
    if (bits == 1 || bits == 4 || bits == 8) {
        // The largest index seen, so that the table can be padded to cover it.
        int highest = -1;
        for (Integer y = 0; y < h; ++y) {
            const Byte* src = from->ScanLine(y);
            Byte* dst = FData.data() + std::size_t(y) * std::size_t(w);
            for (Integer x = 0; x < w; ++x) {
                Byte v;
                // For 4 bits, even columns are the high nibble and odd columns the low one: x = 5
                // reads src[2] & 0x0F. For 1 bit, x = 9 reads bit 7 - 1 = 6 of src[1].
                if (bits == 8) v = src[x];
                else if (bits == 4) v = Byte((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
                else v = Byte((src[x >> 3] >> (7 - (x & 7))) & 1);
                dst[x] = v;
                highest = std::max<int>(highest, v);
            }
            if (FImage && (y & 31) == 31)
                FImage->ReportProgress(this, psRunning, Byte(Int64(y + 1) * 100 / h), "Converting...");
        }
        const std::vector<TRGBQuad>& table = from->ColorTable();
        // The table is taken from the bitmap actually read, which is the reduced one when
        // reduction succeeded.
        FLocalPalette->ImportColorTable(table.data(), int(table.size()));
        // Pixels past a short table show black in the bitmap; the table is
        // padded so that they stay black and the frame stays writable.
        while (FLocalPalette->Count() <= highest) FLocalPalette->Add(clBlack);
    } else if (w > 0 && h > 0) {
        // Rows are read as 24-bit, stored blue, green, red, which is why red is taken from offset
        // 2 below.
        TDIBReader reader(*from, pf24bit);
        // The last 8 distinct colours seen, most recent at slot ringLast.
        struct Slot {
            TColor Color;
            Byte Index;
        };
        Slot ring[8];
        int ringCount = 0, ringLast = -1;
        for (Integer y = 0; y < h; ++y) {
            const Byte* src = reader.RowAddress(y);
            Byte* dst = FData.data() + std::size_t(y) * std::size_t(w);
            for (Integer x = 0; x < w; ++x) {
                const TColor c = RGB(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                int index = -1;
                // Searches from the most recent slot backwards. For example, with ringLast = 2, k
                // = 0, 1, 2 and 3 look at slots 2, 1, 0 and 7 ((2 - 3 + 8) % 8). Runs of one
                // colour thus skip the IndexOf search.
                for (int k = 0; k < ringCount && index < 0; ++k) {
                    const Slot& s = ring[(ringLast - k + 8) % 8];
                    if (s.Color == c) index = s.Index;
                }
                if (index < 0) {
                    index = FLocalPalette->IndexOf(c);
                    if (index < 0) index = FLocalPalette->Add(c);  // "Color table overflow" past 256
                    ringLast = (ringLast + 1) % 8;
                    ring[ringLast] = Slot{c, Byte(index)};
                    // Once 8 colours are held, each new one overwrites the oldest slot.
                    ringCount = std::min(ringCount + 1, 8);
                }
                dst[x] = Byte(index);
            }
            if (FImage && (y & 31) == 31)
                FImage->ReportProgress(this, psRunning, Byte(Int64(y + 1) * 100 / h), "Converting...");
        }
    }
    // The cached bitmap, mask and palette showed the old pixels; they are rebuilt from FData on
    // the next request.
    FreeBitmap();
    if (Source.Transparent() && !Source.Empty()) {
        // The test reads the original Source, not the reduced copy, so transparency follows the
        // source's colours. Only the low 24 bits are compared, and ColorToRGB turns a system
        // colour into its RGB value first.
        const TColor key = ColorToRGB(Source.TransparentColor()) & 0xFFFFFF;
        TransparencyFromMask([&](Integer x, Integer y) { return (Source.GetPixel(x, y) & 0xFFFFFF) == key; });
    }
    if (FImage) FImage->ReportProgress(this, psEnding, 100, "Converting...");
}

void TGIFSubImage::TransparencyFromMask(const std::function<bool(Integer x, Integer y)>& Mask) {
    // Nothing is done when the table is empty or already has 256 entries, because the transparent
    // index needs one more free slot.
    FLocalPalette->SortByUse();
    const int n = FLocalPalette->Count();
    if (n <= 0 || n >= 256) return;
    // The new entry's index becomes the transparent index. Marked pixels are set to it, and their
    // old colours are lost.
    const int extra = FLocalPalette->Add(clBlack);
    bool any = false;
    for (Integer y = 0; y < Height(); ++y)
        for (Integer x = 0; x < Width(); ++x)
            if (Mask(x, y)) {
                FData[std::size_t(y) * std::size_t(Width()) + std::size_t(x)] = Byte(extra);
                any = true;
            }
    if (!any) {
        // With no pixel marked, the added entry is removed again, and the frame keeps no
        // transparency.
        FLocalPalette->Delete(extra);
        return;
    }
    auto gce = std::make_unique<TGIFGraphicControlExtension>(this);
    gce->SetTransparentColorIndex(Byte(extra));
    gce->SetTransparent(true);
    // A reader takes the frame's first graphic control as its own: the new
    // one goes in front, or the transparency would be lost in a saved file.
    FGCE = gce.get();
    // The extension list owns the new extension; FGCE only points into it.
    FExtensions.Insert(0, std::move(gce));
    FTransparent = true;
    // The bitmap must be rebuilt so that a mask is made for the new transparent index.
    FreeBitmap();
}

bool TGIFSubImage::AssignGraphic(TPersistent* Source) {
    // Returns false only when Source is not a bitmap, picture, icon or graphic, so the caller can
    // handle that case itself.
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        AssignFromBitmap(*b);
        return true;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        if (p->Graphic()) return AssignGraphic(p->Graphic());
        // A picture without a graphic gives an empty frame of size zero.
        AssignFromBitmap(TBitmap());
        return true;
    }
    if (auto* icon = dynamic_cast<TIcon*>(Source)) {
        // Which pixels of an icon are see-through its mask says, not a
        // colour: drawn on any background they would come out opaque.
        TBitmap b;
        // The icon is drawn on a blank 24-bit bitmap. Which pixels are transparent is decided
        // afterwards from the icon's alpha or mask, not from the colours drawn here.
        b.SetPixelFormat(pf24bit);
        b.SetSize(icon->Width(), icon->Height());
        icon->Draw(*b.Canvas(), ::Rect(0, 0, b.Width(), b.Height()));
        AssignFromBitmap(b);
        TIconInfo info;
        if (!icon->Empty() && GetIconInfo(icon->Handle(), info) && info.Color && HasAlphaChannel(*info.Color)) {
            // An image with alpha is see-through where it is drawn less
            // than half covering, whatever its mask says.
            const TBitmap& color = *info.Color;
            TransparencyFromMask([&](Integer x, Integer y) {
                // The alpha byte is at 4x + 3 of each 32-bit row: alpha 127 is transparent and 128
                // is opaque. The bounds test guards against a colour bitmap smaller than the drawn
                // icon.
                return x < color.Width() && y < color.Height() && color.ScanLine(y)[4 * x + 3] < 128;
            });
        } else if (!icon->Empty() && info.Mask) {
            // A monochrome icon's mask has its image below it: the top
            // rows are the mask.
            const TBitmap& mask = *info.Mask;
            TransparencyFromMask([&](Integer x, Integer y) {
                // A set mask bit marks a see-through pixel. Because y stays below the frame's
                // height, only the top (mask) part of a monochrome icon's mask is read.
                return x < mask.Width() && y < mask.Height() && mask.PixelValue(x, y) != 0;
            });
        }
        return true;
    }
    auto* g = dynamic_cast<TGraphic*>(Source);
    if (g == nullptr) return false;
    TBitmap b;
    // A graphic that cannot be assigned to a bitmap is drawn onto a 24-bit bitmap of its size
    // instead.
    try {
        b.Assign(g);
    } catch (const EConvertError&) {
        b.Assign(nullptr);
        b.SetPixelFormat(pf24bit);
        b.SetSize(g->Width(), g->Height());
        b.Canvas()->StretchDraw(::Rect(0, 0, g->Width(), g->Height()), g);
    }
    AssignFromBitmap(b);
    return true;
}

// ---------------------------------------------------------------------------
// The picture

void TGIFImage::ReportProgress(TObject* Sender, TProgressStage Stage, Byte PercentDone, const AnsiString& Message) {
    // Passes no redraw flag and an empty rectangle, so progress listeners get only the stage, the
    // percentage and the message.
    Progress(Sender, Stage, PercentDone, false, TRect{}, Message);
}

void TGIFImage::FreeCaches() {
    // Painters that draw on the animation bitmap stop before it goes.
    if (FAnimation && PainterCount() > 0) StopDraw();
    FAnimation.reset();
    FBitmap.reset();
    FGlobalPalette.reset();
    // The frames' bitmaps are dropped too, since they depend on the same palettes and draw
    // options.
    for (const auto& f : FImages) f->FreeBitmap();
}

void TGIFImage::PaletteModified() { FreeCaches(); }

void TGIFImage::Changed(TObject* Sender) {
    FreeCaches();
    // The caches are dropped before the base class notifies, so a listener that draws in response
    // sees rebuilt data.
    TGraphic::Changed(Sender);
}

// No screen is measured here; displays of today are true-colour.
bool TGIFImage::PaletteScreen = false;

bool TGIFImage::DitheringFrames() const {
    // With DefaultDrawOptions (0x060F), both DitherFrames (0x0200) and DitherOnPaletteScreens
    // (0x0400) are set, so frames are dithered only when PaletteScreen is true, which is false
    // unless set.
    return (FDrawOptions & DitherFrames) && (!(FDrawOptions & DitherOnPaletteScreens) || PaletteScreen);
}

HPALETTE TGIFImage::Palette() {
    // Frame 0's Palette() may fall back to this method; the flag turns such a cycle into a
    // GIFException instead of endless recursion.
    if (FPaletteBusy) throw GIFException("No global or local color table defined");
    TFlagGuard busy(FPaletteBusy);
    // A true-colour composite has no palette; the picture still has one.
    if (FBitmap && FBitmap->Palette()) return FBitmap->Palette();
    if (FGlobalPalette) return FGlobalPalette.get();
    if (DitheringFrames()) {
        FGlobalPalette.reset(CreateWebCubePalette());
    } else if (GlobalColorMap().Count() > 0) {
        FGlobalPalette.reset(GlobalColorMap().ExportPalette());
    } else if (FImages.Count() > 0 && FImages[0]->ColorMap().Count() > 0) {
        // The copy belongs to the picture, so it stays valid after the frame frees its own palette
        // in FreeBitmap.
        FGlobalPalette.reset(CopyPalette(FImages[0]->Palette()));
    }
    // With no colour table anywhere there is no palette: asking frame 0
    // would only come back here.
    return FGlobalPalette.get();
}

TBitmap* TGIFImage::Bitmap() {
    if (FBitmap) return FBitmap.get();
    // An empty or sizeless picture has no composite; frame 0 exists whenever the picture is not
    // empty.
    if (Empty() || Width() <= 0 || Height() <= 0) return nullptr;
    TGIFSubImage* frame = FImages[0];
    TBitmap* frameBitmap = frame->Bitmap();
    auto bmp = std::make_unique<TBitmap>();
    // A frame that covers the whole screen is copied as it is, keeping its pixel format and table.
    if (frameBitmap && frame->Left() == 0 && frame->Top() == 0 && frame->Width() == Width() &&
        frame->Height() == Height()) {
        bmp->Assign(*frameBitmap);
    } else {
        const std::vector<TRGBQuad> table = TableOf(Palette());
        // A frame with a table of its own has colours the picture's palette
        // may lack; an 8-bit composite would bend them to its nearest
        // entries, so such a frame goes into a true-colour one. The
        // background is the palette's first colour either way.
        const std::vector<TRGBQuad> none;
        const std::vector<TRGBQuad>& own = frameBitmap ? frameBitmap->ColorTable() : none;
        // The frame's table must match the start of the picture's 256-slot table entry for entry.
        // A missing frame bitmap counts as shared, since its table is empty.
        const bool shared = own.size() <= table.size() && std::equal(own.begin(), own.end(), table.begin());
        bmp->SetPixelFormat(shared ? pf8bit : pf24bit);
        if (shared) bmp->SetColorTable(table);
        bmp->SetSize(Width(), Height());
        if (shared) {
            // Index 0 gives the palette's first colour, the same background the true-colour branch
            // fills with.
            for (Integer y = 0; y < Height(); ++y)
                std::memset(bmp->ScanLine(y), 0, std::size_t(bmp->BytesPerScanLine()));
        } else {
            bmp->Canvas()->Brush()->SetColor(RGB(table[0].rgbRed, table[0].rgbGreen, table[0].rgbBlue));
            bmp->Canvas()->FillRect(::Rect(0, 0, Width(), Height()));
        }
        // The target rectangle equals the screen size, so Place() returns the frame's own area
        // unscaled.
        if (frameBitmap && !frameBitmap->Empty())
            bmp->Canvas()->CopyFromBitmap(Place(::Rect(0, 0, Width(), Height()), Width(), Height(), frame->Left(),
                                                frame->Top(), frame->Width(), frame->Height()),
                                          *frameBitmap, ::Rect(0, 0, frameBitmap->Width(), frameBitmap->Height()));
    }
    FBitmap = std::move(bmp);
    return FBitmap.get();
}

void TGIFImage::DrawTiled(TCanvas& ACanvas, const TRect& Rect, const TBitmap& Source) {
    const TRect all{0, 0, Source.Width(), Source.Height()};
    // The tiles start at Rect's corner and step by the bitmap's own size, so they touch edge to
    // edge.
    ForEachTile(ACanvas, Rect, Rect.Left, Rect.Top, Source.Width(), Source.Height(), Source.Width(), Source.Height(),
                [&](const TRect& dest) { ACanvas.CopyFromBitmap(dest, Source, all); });
}

void TGIFImage::Draw(TCanvas& ACanvas, const TRect& Rect) {
    // FDrawing ignores a Draw made while one is already running, for example one that comes back
    // through a canvas or painter event.
    if (FDrawing || Empty() || Width() <= 0 || Height() <= 0) return;
    TFlagGuard drawing(FDrawing);
    // Frame 0 is drawn on its own when there is nothing to animate or animation is off.
    if (FImages.Count() == 1 || !(FDrawOptions & Animate)) {
        FImages[0]->Draw(ACanvas, Rect, FDrawOptions & DrawTransparent, FDrawOptions & Tile);
        return;
    }
    DrawAnimated(ACanvas, Rect);
}

void TGIFImage::DrawAnimated(TCanvas& ACanvas, const TRect& Rect) {
    // A painter may be needed when there is no animation bitmap yet or when drawing directly. Once
    // FAnimation exists, later non-direct calls only copy it.
    if (!FAnimation || (FDrawOptions & DrawDirect)) {
        TGIFPainter* last = Painter();
        const bool direct = FDrawOptions & DrawDirect;
        // In direct mode the running painter is kept only if it paints the same canvas and
        // rectangle; any other case starts over.
        if (last == nullptr || !direct || last->Canvas() != &ACanvas || last->Rect() != Rect) {
            StopDraw();
            TCanvas* target = &ACanvas;
            TRect area = Rect;
            if (!direct) {
                // The painter keeps the picture's animation bitmap up to
                // date; each Draw shows it. It starts from what the target
                // shows. (The composite of Bitmap() stays frame 0, which is
                // what an assignment to a bitmap gives.)
                auto bmp = std::make_unique<TBitmap>();
                bmp->SetPixelFormat(pf24bit);
                bmp->SetSize(Width(), Height());
                // The bitmap starts as a copy of what the target shows, so the areas of the first
                // frame that are not painted keep that background.
                bmp->Canvas()->CopyRect(::Rect(0, 0, Width(), Height()), &ACanvas, Rect);
                FAnimation = std::move(bmp);
                target = FAnimation->Canvas();
                area = ::Rect(0, 0, Width(), Height());
            }
            // Unthreaded painters that have ended are freed before a new one is started.
            FreeEndedPainters();
            TGIFPainter* painter = TGIFPainter::Start(this, FDrawOptions, area, target, &FPainter);
            // No painter was started, so nothing is drawn.
            if (painter == nullptr) return;
            if (painter->Threaded()) {
                // The wait runs the calls queued from the painter's thread with CheckSynchronize,
                // and yields when none are waiting. It ends once the painter has started, has
                // stopped, or is no longer the current one.
                painter->Resume();
                if (!direct)
                    // Until the first frame is there the bitmap shows only
                    // the background.
                    while (Painter() == painter && !painter->Started() && !painter->Stopped())
                        if (!CheckSynchronize()) std::this_thread::yield();
            } else {
                // The picture owns unthreaded painters. A failure from starting one is passed to
                // the caller of Draw, and the painter stays in the list until it has ended.
                FOwnPainters.emplace_back(painter);
                if (const std::exception_ptr failure = painter->Failure()) std::rethrow_exception(failure);
            }
        }
        // A direct painter paints the canvas itself, so there is nothing to copy.
        if (direct) return;
    }
    TBitmap* bmp = FAnimation.get();
    if (bmp == nullptr) return;
    if (FDrawOptions & Tile) DrawTiled(ACanvas, Rect, *bmp);
    else ACanvas.CopyFromBitmap(Rect, *bmp, ::Rect(0, 0, bmp->Width(), bmp->Height()));
}

int TGIFImage::PainterCount() const {
    // The list and the current painter are guarded by FPainterLock, which all painter bookkeeping
    // below takes.
    std::lock_guard lock(FPainterLock);
    return int(FPainters.size());
}

TGIFPainter* TGIFImage::Painter() const {
    std::lock_guard lock(FPainterLock);
    return FPainter;
}

void TGIFImage::AddPainter(TGIFPainter* Painter) {
    std::lock_guard lock(FPainterLock);
    FPainters.push_back(Painter);
}

void TGIFImage::RemovePainter(TGIFPainter* Painter) {
    std::lock_guard lock(FPainterLock);
    FPainters.erase(std::remove(FPainters.begin(), FPainters.end(), Painter), FPainters.end());
    // Clearing FPainter makes Painter() return nullptr once that painter has ended.
    if (FPainter == Painter) FPainter = nullptr;
}

void TGIFImage::PainterEnded(TGIFPainter* Painter) {
    RemovePainter(Painter);
    // The painter is detached from the picture before any failure from its thread is raised again
    // here.
    Painter->FImage = nullptr;
    if (const std::exception_ptr failure = Painter->FatalException()) std::rethrow_exception(failure);
}

void TGIFImage::FreeEndedPainters() {
    // Erasing a unique_ptr destroys its painter; only painters that report Ended() are removed.
    std::erase_if(FOwnPainters, [](const auto& p) { return p->Ended(); });
}

void TGIFImage::StopDraw() {
    // Stop is called on a copy taken under the lock, outside the lock itself, because
    // RemovePainter takes the same non-recursive mutex.
    for (;;) {
        std::vector<TGIFPainter*> painters;
        {
            std::lock_guard lock(FPainterLock);
            painters = FPainters;
        }
        // Threaded painters leave the list in their end handlers, which run
        // on this thread: they are alive while listed. Unthreaded ones end
        // at once, or, stopped by one of their own events, when that event
        // has returned.
        bool threaded = false;
        for (TGIFPainter* p : painters) {
            p->Stop();
            threaded = threaded || p->Threaded();
        }
        // The loop repeats while any threaded painter was listed, running queued calls until those
        // painters have left the list.
        if (!threaded) return;
        if (!CheckSynchronize()) std::this_thread::yield();
    }
}

void TGIFImage::AssignTo(TPersistent* Dest) {
    auto* bmp = dynamic_cast<TBitmap*>(Dest);
    if (bmp == nullptr) {
        TGraphic::AssignTo(Dest);
        return;
    }
    TBitmap* composite = Bitmap();
    // The destination gets the composite, which shows frame 0; an empty picture gives an empty
    // bitmap.
    if (composite == nullptr) bmp->Assign(nullptr);
    else bmp->Assign(*composite);
}

int TGIFImage::Add(TPersistent* Source) {
    if (dynamic_cast<TGIFSubImage*>(Source) == nullptr && dynamic_cast<TGraphic*>(Source) == nullptr &&
        dynamic_cast<TPicture*>(Source) == nullptr)
        throw GIFException("Object type not supported for operation");
    auto frame = std::make_unique<TGIFSubImage>(this);
    // The frame is filled before it joins the list, so if Assign throws, the unique_ptr frees it
    // and FImages is unchanged.
    frame->Assign(Source);
    const int index = FImages.Count();
    FImages.Add(std::move(frame));
    // Changed drops the caches, so the composite and palettes are rebuilt with the new frame.
    Changed(this);
    return index;
}

void TGIFImage::Assign(TPersistent* Source) {
    if (Source == nullptr) {
        Clear();
        Changed(this);
        return;
    }
    if (auto* g = dynamic_cast<TGIFImage*>(Source)) {
        // Assigning a picture to itself returns at once; otherwise Clear() would empty the source
        // before it is copied.
        if (g == this) return;
        Clear();
        FHeader->Assign(g->FHeader.get());
        FCompression = g->FCompression;
        FDrawBackgroundColor = g->FDrawBackgroundColor;
        FDrawOptions = g->FDrawOptions;
        FColorReduction = g->FColorReduction;
        FDitherMode = g->FDitherMode;
        // The source's handlers hear about the copy; ours come back after.
        const TProgressEvent ownProgress = OnProgress;
        const TGIFWarning ownWarning = OnWarning;
        OnProgress = g->OnProgress;
        OnWarning = g->OnWarning;
        {
            // The caller's handlers come back even when copying a frame throws.
            auto restore = ScopeExit([&] {
                OnProgress = ownProgress;
                OnWarning = ownWarning;
            });
            const int count = g->FImages.Count();
            for (int i = 0; i < count; ++i) {
                // With 4 frames the percentages sent are 0, 25, 50 and 75, then 100 at the end.
                ReportProgress(this, i == 0 ? psStarting : psRunning, Byte(i * 100 / count), "Copying...");
                auto copy = std::make_unique<TGIFSubImage>(this);
                copy->Assign(g->FImages[i]);
                FImages.Add(std::move(copy));
            }
            ReportProgress(this, psEnding, 100, "Copying...");
        }
        Changed(this);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        Assign(p->Graphic());
        return;
    }
    if (dynamic_cast<TGraphic*>(Source)) {
        // The frame is made aside first, so that a graphic that cannot be
        // converted (more than 256 colours without reduction, say) leaves
        // this picture as it was instead of empty.
        TGIFImage made;
        // The temporary picture uses the same reduction settings, so the converted frame matches
        // what this picture would make itself.
        made.FColorReduction = FColorReduction;
        made.FReductionBits = FReductionBits;
        made.FDitherMode = FDitherMode;
        made.OnWarning = OnWarning;
        made.OnProgress = OnProgress;
        try {
            made.Add(Source);
        } catch (const EConvertError&) {
            // Conversion failed, so the base class takes the graphic and this picture's frames
            // stay as they were.
            TGraphic::Assign(Source);
            return;
        }
        Clear();
        FHeader->Assign(made.FHeader.get());
        // The header is copied first because conversion may have grown the screen; the frame is
        // then added from the temporary picture.
        Add(made.FImages[0]);
        return;
    }
    TGraphic::Assign(Source);
}

// ---------------------------------------------------------------------------
// The clipboard

void TGIFImage::LoadFromClipboardFormat(const AnsiString& Format, const std::vector<Byte>& Data) {
    // Only the "GIF Image" format is accepted, and its data is the GIF file.
    if (Format != GIFClipboardFormat) throw EInvalidGraphic("Unsupported clipboard format");
    TMemoryStream stream;
    // Empty data gives an empty stream, and LoadFromStream decides what that means.
    if (!Data.empty()) stream.WriteBuffer(Data.data(), LongInt(Data.size()));
    stream.SetPosition(0);
    LoadFromStream(&stream);
}

void TGIFImage::SaveToClipboardFormat(AnsiString& Format, std::vector<Byte>& Data) {
    TMemoryStream stream;
    SaveToStream(&stream);
    const Byte* p = static_cast<const Byte*>(stream.Memory());
    // The clipboard data is a copy of the stream's bytes.
    Data.assign(p, p + stream.Size());
    Format = GIFClipboardFormat;
}

void TGIFImage::LoadFromClipboard() {
    TClipboard* clipboard = Clipboard();
    // The GIF format is preferred because it keeps every frame; an image from the clipboard gives
    // a single frame.
    if (clipboard->HasFormatData(GIFClipboardFormat)) {
        LoadFromClipboardFormat(GIFClipboardFormat, clipboard->FormatData(GIFClipboardFormat));
        return;
    }
    TBitmap bitmap;
    if (!clipboard->GetAsBitmap(bitmap)) throw GIFException("Unsupported clipboard format");
    Assign(&bitmap);
}

void TGIFImage::SaveToClipboard() {
    if (Empty()) return;
    AnsiString format;
    std::vector<Byte> data;
    try {
        // Any failure while writing is raised again with the original message inside.
        SaveToClipboardFormat(format, data);
    } catch (const Exception& e) {
        throw GIFException("Failed to store GIF on clipboard (" + e.Message() + ")");
    }
    TClipboard* clipboard = Clipboard();
    // Both formats are set within one open; the clipboard is closed even when setting the data
    // throws.
    clipboard->Open();
    auto close = ScopeExit([&] { clipboard->Close(); });
    // The image written to the clipboard is the composite, which shows frame 0 only.
    if (TBitmap* composite = Bitmap()) clipboard->SetAsBitmap(*composite);
    clipboard->SetFormatData(format, data);
}

// ---------------------------------------------------------------------------

void RegisterGIFImage() {
    // Removing any earlier registration first means calling this again does not leave two entries.
    UnregisterGIFImage();
    // Each call of the factory makes a new, empty TGIFImage.
    const TGraphicFactory make = [] { return std::unique_ptr<TGraphic>(new TGIFImage); };
    TPicture::RegisterFileFormat("gif", "GIF Image", "GIFImage::TGIFImage", make);
    TPicture::RegisterClipboardFormat(GIFClipboardFormat, "GIFImage::TGIFImage", make);
}

// Removes both the file and clipboard registrations made under this class name.
void UnregisterGIFImage() { TPicture::UnregisterGraphicClass("GIFImage::TGIFImage"); }

}  // namespace GIFImage
