/*
 * Tests TCanvas drawing on TBitmap. Most tests draw into a fresh Board and compare its pixels, as
 * character rows, against an expected picture. The rest read single pixels, raw scanline bytes or
 * event counts. Together they cover lines, shapes, flood fill, pen and copy modes, bitmap copies,
 * alpha blending, clipping, change events, text and TFont sizes.
 */
#include "platform/gfx/Canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace {

// A 24-bit white bitmap for drawing tests.
struct Board {
    TBitmap bmp;
    // The canvas pointer is taken from bmp after the format and size are set, so every drawing
    // call lands in that bitmap.
    TCanvas* c;
    Board(int w, int h) {
        bmp.SetPixelFormat(pf24bit);
        bmp.SetSize(w, h);
        c = bmp.Canvas();
    }
    // '#' black, 'o' red, 'g' lime, '.' white, '?' anything else.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int y = 0; y < bmp.Height(); ++y) {
            std::string row;
            for (int x = 0; x < bmp.Width(); ++x) {
                const TColor p = bmp.GetPixel(x, y);
                // Any colour outside the four mapped ones becomes '?', so an unexpected shade
                // shows up as a visible mismatch in the row comparison.
                row += p == clBlack ? '#' : p == clRed ? 'o' : p == clLime ? 'g' : p == clWhite ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

using Rows = std::vector<std::string>;

}  // namespace

// Lines stop one pixel short of their end, so MoveTo(1,1), LineTo(5,1) paints x = 1 to 4 and
// leaves x = 5 white.
TEST(TCanvasTest, LinesLeaveOutTheirEndPoint) {
    Board b(6, 4);
    b.c->MoveTo(1, 1);
    b.c->LineTo(5, 1);
    b.c->MoveTo(0, 0);
    b.c->LineTo(0, 0);  // zero length: nothing
    EXPECT_EQ(b.Rows(), (Rows{"......", ".####.", "......", "......"}));
    // A zero-length LineTo paints nothing but still moves the pen position.
    EXPECT_EQ(b.c->PenPos(), Point(0, 0));

    Board d(5, 4);
    d.c->MoveTo(0, 0);
    d.c->LineTo(4, 2);
    d.c->MoveTo(4, 3);
    // Drawn from (4,3), this diagonal adds (4,3), (3,2) and (2,1) but not its end (1,0), which
    // stays white in row 0.
    d.c->LineTo(1, 0);
    EXPECT_EQ(d.Rows(), (Rows{"#....", ".##..", "...#.", "....#"}));
}

TEST(TCanvasTest, LinesFarOutsideDrawOnlyTheirVisiblePart) {
    Board b(4, 3);
    // The span of 4,000,000,000 is beyond the int range, so only the visible part of the line may
    // be drawn, with no overflow in the arithmetic.
    b.c->MoveTo(-2000000000, 1);
    b.c->LineTo(2000000000, 1);
    b.c->Pen()->SetWidth(3);
    // At x = 10, even a 3-pixel pen stays right of the 4-pixel-wide bitmap, so this line leaves no
    // mark.
    b.c->MoveTo(10, -1000000000);
    b.c->LineTo(10, 1000000000);
    EXPECT_EQ(b.Rows(), (Rows{"....", "####", "...."}));
    b.c->Brush()->SetColor(clRed);
    // Both outlines lie far off the bitmap, so only the red fill is visible.
    b.c->Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    b.c->RoundRect(-2000000000, -2000000000, 2000000000, 2000000000, 2000000000, 2000000000);
    EXPECT_EQ(b.Rows(), (Rows{"oooo", "oooo", "oooo"}));
}

TEST(TCanvasTest, PolylineJoinsPointsAndKeepsPenPosition) {
    Board b(5, 5);
    b.c->MoveTo(4, 4);
    // The polyline starts at its first point, not at the pen position, and leaves out its last
    // point (3,3).
    b.c->Polyline({Point(0, 0), Point(3, 0), Point(3, 3)});
    EXPECT_EQ(b.Rows(), (Rows{"####.", "...#.", "...#.", ".....", "....."}));
    EXPECT_EQ(b.c->PenPos(), Point(4, 4));
}

TEST(TCanvasTest, DottedPenRunsThreeOnThreeOffAcrossSegments) {
    Board b(12, 1);
    b.c->Pen()->SetStyle(psDot);
    b.c->MoveTo(0, 0);
    b.c->LineTo(4, 0);
    // The dot pattern carries on from the first segment. Its 4 pixels end one step into a gap, so
    // the second segment continues the gap at x = 4 and 5 and resumes at x = 6.
    b.c->LineTo(12, 0);
    EXPECT_EQ(b.Rows(), (Rows{"###...###..."}));
}

TEST(TCanvasTest, RectangleIsNormalisedWithExclusiveEdges) {
    Board b(6, 5);
    b.c->Brush()->SetColor(clRed);
    // Corners given in reverse are swapped to (1,1)-(5,4). The right and bottom edges are
    // exclusive, so the outline covers x 1 to 4 and y 1 to 3, with red only at (2,2) and (3,2).
    b.c->Rectangle(5, 4, 1, 1);
    EXPECT_EQ(b.Rows(), (Rows{"......", ".####.", ".#oo#.", ".####.", "......"}));

    // A clear pen leaves the filled area one pixel smaller.
    Board n(5, 4);
    n.c->Pen()->SetStyle(psClear);
    n.c->Brush()->SetColor(clRed);
    n.c->Rectangle(0, 0, 4, 3);
    // With the pen clear, only x 0 to 2 and y 0 to 1 are filled.
    EXPECT_EQ(n.Rows(), (Rows{"ooo..", "ooo..", ".....", "....."}));
}

TEST(TCanvasTest, FillAndFrameRectUseTheBrush) {
    Board b(5, 4);
    b.c->Brush()->SetColor(clRed);
    b.c->FillRect(Rect(1, 1, 3, 3));
    // FillRect does not swap reversed corners as Rectangle does, so this call changes nothing.
    b.c->FillRect(Rect(4, 3, 2, 0));  // inverted: nothing
    b.c->Brush()->SetColor(clBlack);
    // FrameRect draws a one-pixel border with the brush colour just inside the rect.
    b.c->FrameRect(Rect(0, 0, 5, 4));
    EXPECT_EQ(b.Rows(), (Rows{"#####", "#oo.#", "#oo.#", "#####"}));
}

TEST(TCanvasTest, EllipseFitsItsBoxAndIsSymmetric) {
    Board b(7, 7);
    b.c->Brush()->SetColor(clRed);
    b.c->Ellipse(0, 0, 7, 7);
    const Rows rows = b.Rows();
    EXPECT_EQ(rows, (Rows{"..###..", ".#ooo#.", "#ooooo#", "#ooooo#", "#ooooo#", ".#ooo#.", "..###.."}));

    Board small(4, 3);
    // A box two rows high leaves no room inside the outline, so both rows are pen.
    small.c->Ellipse(0, 0, 4, 2);
    EXPECT_EQ(small.Rows(), (Rows{"####", "####", "...."}));
}

TEST(TCanvasTest, RoundRectCutsItsCorners) {
    Board b(8, 6);
    b.c->Brush()->SetColor(clRed);
    // With 4 x 4 corner ellipses on this box, only the single corner pixel of each corner is cut.
    b.c->RoundRect(0, 0, 8, 6, 4, 4);
    EXPECT_EQ(b.Rows(), (Rows{".######.", "#oooooo#", "#oooooo#", "#oooooo#", "#oooooo#", ".######."}));
}

TEST(TCanvasTest, FloodFillSurfaceAndBorder) {
    Board b(6, 5);
    // A clear brush makes Rectangle draw only its black outline, so the inside stays white for the
    // surface fill.
    b.c->Brush()->SetStyle(bsClear);
    b.c->Rectangle(0, 0, 5, 5);
    b.c->Brush()->SetColor(clRed);
    b.c->FloodFill(2, 2, clWhite, fsSurface);
    EXPECT_EQ(b.Rows(), (Rows{"#####.", "#ooo#.", "#ooo#.", "#ooo#.", "#####."}));

    // Border mode fills everything up to black, the column outside included.
    b.c->Brush()->SetColor(clLime);
    // Border mode spreads through every colour but black. The red inside is shut in by black, so
    // only the white column outside turns lime.
    b.c->FloodFill(5, 0, clBlack, fsBorder);
    EXPECT_EQ(b.Rows(), (Rows{"#####g", "#ooo#g", "#ooo#g", "#ooo#g", "#####g"}));

    // Filling an area with its own colour ends at once.
    b.c->FloodFill(2, 2, clLime, fsSurface);
    b.c->Brush()->SetColor(clRed);
    // Filling red with red must end at once and leave the pixel red.
    b.c->FloodFill(2, 2, clRed, fsSurface);
    EXPECT_EQ(b.bmp.GetPixel(2, 2), clRed);
}

TEST(TCanvasTest, NotXorPenDrawnTwiceRestoresThePicture) {
    Board b(8, 3);
    b.c->Brush()->SetColor(clRed);
    b.c->FillRect(Rect(0, 0, 3, 3));
    const Rows before = b.Rows();
    // Not-xor with the black pen gives the inverse of each destination pixel, so a second
    // identical pass restores it. The dotted pen paints x 0 to 2 and 6 to 7 only.
    b.c->Pen()->SetMode(pmNotXor);
    b.c->Pen()->SetStyle(psDot);
    for (int pass = 0; pass < 2; ++pass) {
        b.c->MoveTo(0, 1);
        b.c->LineTo(8, 1);
        if (pass == 0) {
            // not-xor with black inverts: red -> aqua, white -> black
            EXPECT_EQ(b.bmp.GetPixel(0, 1), clAqua);
            EXPECT_EQ(b.bmp.GetPixel(6, 1), clBlack);
            EXPECT_EQ(b.bmp.GetPixel(4, 1), clWhite);  // the dot's gap
        }
    }
    EXPECT_EQ(b.Rows(), before);

    Board x(2, 1);
    // Xor of a white pen onto white gives 0, black.
    x.c->Pen()->SetMode(pmXor);
    x.c->Pen()->SetColor(clWhite);
    x.c->MoveTo(0, 0);
    x.c->LineTo(2, 0);
    EXPECT_EQ(x.Rows(), (Rows{"##"}));
}

TEST(TCanvasTest, PixelsOutsideReadInvalidAndIgnoreWrites) {
    Board b(2, 2);
    // Reading outside the bitmap gives -1.
    EXPECT_EQ(b.c->Pixel(2, 0), -1);
    EXPECT_EQ(b.c->Pixel(-1, 0), -1);
    b.c->SetPixel(5, 5, clBlack);
    b.c->SetPixel(1, 0, clBlack);
    EXPECT_EQ(b.Rows(), (Rows{".#", ".."}));
}

TEST(TCanvasTest, CopyModesCombineSourceAndDestination) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(2, 1);
    src.SetPixel(0, 0, RGB(0xF0, 0x0F, 0xFF));
    src.SetPixel(1, 0, clBlack);
    auto run = [&](TCopyMode mode) {
        Board b(2, 1);
        b.bmp.SetPixel(0, 0, RGB(0x3C, 0x3C, 0x00));
        b.bmp.SetPixel(1, 0, clRed);
        // Each mode works bit by bit per channel. With source (F0,0F,FF) and destination
        // (3C,3C,00): AND gives (30,0C,00), OR (FC,3F,FF), XOR (CC,33,FF), destination inverted
        // (C3,C3,FF), source inverted (0F,F0,00).
        b.c->SetCopyMode(mode);
        b.c->CopyRect(Rect(0, 0, 2, 1), src.Canvas(), Rect(0, 0, 2, 1));
        return std::pair(b.bmp.GetPixel(0, 0), b.bmp.GetPixel(1, 0));
    };
    EXPECT_EQ(run(cmSrcCopy), std::pair(RGB(0xF0, 0x0F, 0xFF), clBlack));
    EXPECT_EQ(run(cmSrcAnd), std::pair(RGB(0x30, 0x0C, 0x00), clBlack));
    EXPECT_EQ(run(cmSrcPaint), std::pair(RGB(0xFC, 0x3F, 0xFF), clRed));
    EXPECT_EQ(run(cmSrcInvert), std::pair(RGB(0xCC, 0x33, 0xFF), clRed));
    EXPECT_EQ(run(cmDstInvert), std::pair(RGB(0xC3, 0xC3, 0xFF), clAqua));
    EXPECT_EQ(run(cmNotSrcCopy), std::pair(RGB(0x0F, 0xF0, 0x00), clWhite));
}

TEST(TCanvasTest, StretchDrawIsNearestNeighbour) {
    TBitmap src;
    src.SetPixelFormat(pf1bit);
    src.SetSize(2, 1);
    src.SetPixel(0, 0, clBlack);
    Board b(4, 2);
    // Each source pixel is repeated over a 2 x 2 block; the unset second pixel of the 1-bit source
    // reads as white.
    b.c->StretchDraw(Rect(0, 0, 4, 2), &src);
    EXPECT_EQ(b.Rows(), (Rows{"##..", "##.."}));
    Board d(3, 1);
    d.c->Draw(1, 0, &src);
    EXPECT_EQ(d.Rows(), (Rows{".#."}));
}

TEST(TCanvasTest, TransparentMaskedAndBrushCopies) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(3, 1);
    src.SetPixel(0, 0, clRed);
    src.SetPixel(1, 0, clLime);
    src.SetPixel(2, 0, clBlack);

    Board t(3, 1);
    // Source pixels of the given colour, here lime, are skipped.
    t.c->CopyTransparent(Rect(0, 0, 3, 1), src, Rect(0, 0, 3, 1), clLime);
    EXPECT_EQ(t.Rows(), (Rows{"o.#"}));

    src.SetTransparent(true);
    src.SetTransparentColor(clRed);
    Board d(3, 1);
    d.c->Draw(0, 0, &src);
    EXPECT_EQ(d.Rows(), (Rows{".g#"}));

    TBitmap mask;
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(3, 1);
    mask.SetPixel(0, 0, clBlack);
    mask.SetPixel(1, 0, clWhite);
    mask.SetPixel(2, 0, clBlack);
    Board m(3, 1);
    // Where the mask is white the destination is kept; where it is black the source is copied, red
    // and black here.
    m.c->CopyMasked(Rect(0, 0, 3, 1), src, Rect(0, 0, 3, 1), mask);
    EXPECT_EQ(m.Rows(), (Rows{"o.#"}));

    Board bc(3, 1);
    bc.c->Brush()->SetColor(clBlack);
    // Lime source pixels are replaced by the brush colour, black.
    bc.c->BrushCopy(Rect(0, 0, 3, 1), &src, Rect(0, 0, 3, 1), clLime);
    EXPECT_EQ(bc.Rows(), (Rows{"o##"}));
}

TEST(TCanvasTest, DrawingOnPaletteBitmapsUsesIndices) {
    TBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(4, 1);
    b.Canvas()->Pen()->SetColor(RGB(20, 20, 20));  // nearest is black
    b.Canvas()->MoveTo(0, 0);
    b.Canvas()->LineTo(2, 0);
    // In 1-bit format black is index 0 and white index 1. Pixels 0 and 1 hold 0, pixels 2 and 3
    // hold 1, which gives 0011 in the high bits, or 0x30.
    EXPECT_EQ(b.ScanLine(0)[0], 0x30);  // padding bits stay 0
    b.Canvas()->Pen()->SetMode(pmNot);
    b.Canvas()->MoveTo(0, 0);
    // pmNot inverts the stored index, so 0011 becomes 1100, or 0xC0, with the padding bits
    // untouched.
    b.Canvas()->LineTo(4, 0);
    EXPECT_EQ(b.ScanLine(0)[0], 0xC0);
}

TEST(TCanvasTest, FillRectStoresTheBrushInEveryPixelFormat) {
    // Odd edges, so that 1- and 4-bit rows start and end inside a byte.
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(PixelFormatBits(format));
        TBitmap b;
        b.SetPixelFormat(format);
        b.SetSize(21, 3);
        b.Canvas()->Brush()->SetColor(clBlack);
        b.Canvas()->FillRect(Rect(3, 1, 18, 2));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 21; ++x)
                EXPECT_EQ(b.GetPixel(x, y), y == 1 && x >= 3 && x < 18 ? clBlack : clWhite) << x << "," << y;
        if (format == pf32bit) {
            // The fourth byte of a pixel stays 0 whatever the brush.
            b.Canvas()->Brush()->SetColor(TColor(0x00FFFFFF));
            b.Canvas()->FillRect(Rect(0, 0, 21, 3));
            // Byte 3 of the last pixel in row 2 is its fourth byte; byte 2 holds red.
            EXPECT_EQ(b.ScanLine(2)[4 * 20 + 3], 0);
            EXPECT_EQ(b.ScanLine(2)[4 * 20 + 2], 0xFF);
        }
    }
}

TEST(TCanvasTest, StretchBlendLaysAPremultipliedImageOverWhatLiesBeneathInEveryPixelFormat) {
    // Opaque blue, half red (premultiplied: red 128 at alpha 128), nothing.
    const Cardinal image[3] = {0xFF0000FF, 0x80800000, 0};
    // Half red on white: red is 128 plus 255 × (255 − 128) / 255 = 127, and green and blue are 127
    // from the white alone.
    const TColor halfRedOnWhite = RGB(128 + 127, 127, 127);
    for (TPixelFormat format : {pf8bit, pf15bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(PixelFormatBits(format));
        TBitmap b;
        b.SetPixelFormat(format);
        b.SetSize(8, 3);
        b.Canvas()->SetClipRect(Rect(0, 0, 8, 2));
        int changes = 0;
        b.Canvas()->OnChange = [&](TObject*) { ++changes; };
        // Each source pixel three columns wide; the left part off the bitmap,
        // the bottom row outside the clip.
        b.Canvas()->StretchBlend(Rect(-1, 0, 8, 3), image, 3, 1);
        // The whole blend fires the canvas change event once.
        EXPECT_EQ(changes, 1);
        const TColor expected[8] = {clBlue, clBlue, halfRedOnWhite, halfRedOnWhite, halfRedOnWhite,
                                    clWhite, clWhite, clWhite};
        for (int x = 0; x < 8; ++x) {
            const TColor seen = b.GetPixel(x, 0);
            if (format == pf24bit || format == pf32bit) {
                EXPECT_EQ(seen, expected[x]) << x;
            } else {
                // Narrow formats keep the colour as near as they can.
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR((seen >> shift) & 0xFF, (expected[x] >> shift) & 0xFF, 40) << x;
            }
            EXPECT_EQ(b.GetPixel(x, 2), clWhite) << "outside the clip";
        }
        if (format == pf32bit) {
            EXPECT_EQ(b.ScanLine(0)[4 * 3 + 3], 0) << "the fourth byte stays 0";
        }
    }
}

TEST(TCanvasTest, StretchBlendHoldsAColourAboveItsAlphaAtWhite) {
    // Red 255 at alpha 16 is no premultiplied colour; over white it must
    // not wrap round to a dark red.
    const Cardinal image[1] = {0x10FF0000};
    Board b(2, 1);
    b.c->Brush()->SetColor(clWhite);
    b.c->FillRect(Rect(0, 0, 2, 1));
    // Red has no room left above 255 and is held there. Green is 0 + 255 × (255 − 16) / 255 = 239.
    b.c->StretchBlend(Rect(0, 0, 2, 1), image, 1, 1);
    EXPECT_EQ(GetRValue(b.bmp.GetPixel(0, 0)), 255);
    EXPECT_EQ(GetGValue(b.bmp.GetPixel(1, 0)), 239);
}

TEST(TCanvasTest, ClipRectKeepsDrawingInside) {
    Board b(4, 2);
    b.c->SetClipRect(Rect(1, 0, 3, 1));
    EXPECT_EQ(b.c->ClipRect(), Rect(1, 0, 3, 1));
    b.c->Brush()->SetColor(clBlack);
    // The clip keeps the fill to x 1 and 2 of row 0.
    b.c->FillRect(Rect(0, 0, 4, 2));
    EXPECT_EQ(b.Rows(), (Rows{".##.", "...."}));
    b.c->ResetClipRect();
    // Resetting the clip brings back the full bitmap bounds.
    EXPECT_EQ(b.c->ClipRect(), Rect(0, 0, 4, 2));
}

TEST(TCanvasTest, ChangesFireCanvasAndBitmapEvents) {
    Board b(2, 2);
    int canvasChanges = 0, bitmapChanges = 0;
    b.c->OnChange = [&](TObject*) { ++canvasChanges; };
    b.bmp.OnChange = [&](TObject*) { ++bitmapChanges; };
    b.c->SetPixel(0, 0, clBlack);
    b.c->FillRect(Rect(0, 0, 1, 1));
    // Each drawing call fires one canvas event and one bitmap event.
    EXPECT_EQ(canvasChanges, 2);
    EXPECT_EQ(bitmapChanges, 2);
    b.c->Lock();
    EXPECT_EQ(b.c->LockCount(), 1);
    b.c->Unlock();
}

TEST(TCanvasTest, TextIsDrawnInTheFontColourOnTheBrush) {
    Board b(60, 20);
    b.c->Font()->SetName("MS Sans Serif");
    b.c->Font()->SetSize(8);
    b.c->Font()->SetColor(clBlack);
    b.c->Brush()->SetColor(clRed);
    const int w = b.c->TextWidth("Ahoj");
    const int h = b.c->TextHeight("Ahoj");
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 8);
    EXPECT_EQ(b.c->TextWidth(""), 0);
    b.c->TextOut(1, 1, "Ahoj");
    // TextOut moves the pen to the right edge of the text.
    EXPECT_EQ(b.c->PenPos(), Point(1 + w, 1));
    int black = 0, red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const TColor p = b.bmp.GetPixel(x, y);
            black += p == clBlack;
            red += p == clRed;
            if (p != clWhite) {
                EXPECT_GE(x, 1);
                EXPECT_LT(x, 1 + w);
            }
        }
    EXPECT_GT(black, 10);
    // Every pixel of the w × h text cell is either black glyph or red brush, so the text is drawn
    // with no shades between them.
    EXPECT_EQ(black + red, w * h);
    // A Windows-1250 literal reaches Qt as the right letter, not as mojibake
    // of two UTF-8 bytes.
    EXPECT_EQ(b.c->TextWidth("š"), b.c->TextWidth("s"));
}

TEST(TCanvasTest, RightToLeftReadingPutsTheEndingPunctuationFirst) {
    // Read right to left, "ab." ends at the left: it looks like ".ab" read
    // left to right. The letters themselves keep their order.
    auto draw = [](const AnsiString& Text, Integer Flags) {
        auto b = std::make_unique<Board>(40, 20);
        b->c->Font()->SetColor(clBlack);
        // A clear brush leaves only glyph pixels, so the rows differ only where the letters fall.
        b->c->Brush()->SetStyle(bsClear);
        b->c->SetTextFlags(Flags);
        b->c->TextOut(2, 2, Text);
        return b->Rows();
    };
    const auto rtl = draw("ab.", ETO_RTLREADING);
    EXPECT_EQ(rtl, draw(".ab", 0));
    EXPECT_NE(rtl, draw("ab.", 0));
    // Without end punctuation, right-to-left reading leaves the text unchanged.
    EXPECT_EQ(draw("ab", ETO_RTLREADING), draw("ab", 0));
}

TEST(TFontTest, SizeAndHeightAgree) {
    TFont f;
    EXPECT_EQ(f.Size(), 8);
    // A negative height gives the pixel height. The pairs 8 → 11 and 12 → 16 match size × 96 / 72,
    // rounded.
    EXPECT_EQ(f.Height(), -11);
    f.SetSize(12);
    EXPECT_EQ(f.Height(), -16);
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetStyle(TFontStyles{fsBold});
    f.SetStyle(TFontStyles{fsBold});
    // Setting a style equal to the current one fires no change event.
    EXPECT_EQ(changes, 1);
}
