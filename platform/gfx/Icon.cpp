/*
 * Turns one icon or cursor image, either a bitmap resource image or a PNG file, into a heap
 * TIconObject holding a colour bitmap and a 1-bit mask, and turns such an object back into a
 * resource image or a one-image icon file. CreateIconFromResource checks bitmap images with
 * ParseIconImage and decodes their colour part by rebuilding a bitmap file for TBitmap. DrawIcon
 * picks one of three paths: alpha blending, mask plus invert, or AND/XOR for monochrome objects.
 * TIcon reads whole icon files, picks one image, and keeps the file bytes and the decoded handle
 * together in a shared TIconImage that copies of the icon share.
 */
#include "platform/gfx/Icon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/NumText.h"
#include "platform/gfx/Png.h"
#include "platform/rtl/ByteFields.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Icons bigger than this are not icons; the limit keeps damaged headers
// from asking for huge bitmaps, and keeps every image within the pixel
// budget of all pictures.
constexpr Int64 MaxIconSide = 4096;
// Fails to compile if a square icon at the side limit would exceed the MaxDecodedPixels budget.
static_assert(MaxIconSide * MaxIconSide <= MaxDecodedPixels);

using num_text::Num;

using byte_fields::Put16;
using byte_fields::Put32;
using byte_fields::U16;
using byte_fields::U32;
// Overwrites four existing bytes in place, lowest byte first; for example 0x30000 becomes 00 00 03
// 00.
void Set32(Byte* p, Cardinal x) {
    for (int i = 0; i < 4; ++i) p[i] = Byte(x >> (8 * i));
}

[[noreturn]] void BadImage(const AnsiString& what) { throw EInvalidGraphic("Icon or cursor image: " + what); }

// Raises EInvalidGraphic when the data is shorter than `need` bytes. The message names the part
// that needs them and both byte counts.
void NeedBytes(std::size_t size, Int64 need, const char* what) {
    if (need > Int64(size)) BadImage(AnsiString(what) + " needs " + Num(need) + " bytes, the data has " + Num(Int64(size)));
}

// Bytes in one DIB row padded to 32 bits, for example 5 pixels at 1 bit give (5 + 31) / 32 * 4 = 4
// bytes, and at 24 bits (120 + 31) / 32 * 4 = 16 bytes.
Int64 Stride(Int64 width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A 1-bit bitmap of the given size whose pixels the caller fills; FromPng, MaskFromAlpha and
// CopyRowsIn write every row they use.
std::unique_ptr<TBitmap> NewMask(Integer width, Integer height) {
    auto mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(pf1bit);
    mask->SetSize(width, height);
    return mask;
}

// Rows of 1-bit data, bottom-up and padded like a DIB, into a top-down
// bitmap from row `first` on.
void CopyRowsIn(TBitmap& target, Integer first, const Byte* rows, Integer count, Int64 stride) {
    // Copies no more than the bitmap's own scan line, so a padded source row never runs past the
    // target row.
    const std::size_t n = std::size_t(std::min<Int64>(stride, target.BytesPerScanLine()));
    // Source row r lands on row first + count - 1 - r, so the file's last row becomes the bitmap's
    // top row.
    for (Integer r = 0; r < count; ++r) std::memcpy(target.ScanLine(first + count - 1 - r), rows + r * stride, n);
}

// Appends rows first + count - 1 down to first, so the bytes come out bottom-up as a DIB stores
// them; each row keeps the bitmap's own padding.
void CopyRowsOut(std::vector<Byte>& out, const TBitmap& source, Integer first, Integer count) {
    for (Integer r = count - 1; r >= 0; --r) {
        const Byte* row = source.ScanLine(first + r);
        out.insert(out.end(), row, row + source.BytesPerScanLine());
    }
}

// True when entry 0 is black with a zero reserved byte and entry 1 is white in its low 24 bits,
// whatever its fourth byte holds.
bool IsBlackAndWhite(const Byte* table) {
    return U32(table) == 0 && (U32(table + 4) & 0xFFFFFF) == 0xFFFFFF;
}

// A PNG image's alpha decides the mask, at the half-way level as icon
// editors store it; drawing blends by the alpha itself. Wholly see-through
// pixels are black in the colour part, or a mask drawing would invert the
// background under them.
void FromPng(TIconObject& icon, const Byte* data, std::size_t size) {
    // DecodePng is given the side limit, so a PNG cannot ask for a bigger bitmap than a bitmap
    // image may.
    const TPngPixels png = DecodePng(data, size, Integer(MaxIconSide));
    icon.Color = std::make_unique<TBitmap>();
    icon.Color->SetPixelFormat(pf32bit);
    icon.Color->SetSize(png.Width, png.Height);
    icon.Mask = NewMask(png.Width, png.Height);
    const Byte* in = png.Bgra.data();
    for (Integer y = 0; y < png.Height; ++y) {
        Byte* out = icon.Color->ScanLine(y);
        Byte* mask = icon.Mask->ScanLine(y);
        std::memset(mask, 0, std::size_t(icon.Mask->BytesPerScanLine()));
        for (Integer x = 0; x < png.Width; ++x, in += 4, out += 4) {
            // Mask bits go most significant first: pixel x = 10 sets bit 0x20 of byte 1.
            const bool clear = in[3] < 128;
            if (clear) mask[x / 8] |= Byte(0x80 >> (x % 8));
            // Only alpha 0 forces black; alpha 1 to 127 keeps its colour but is marked see-through
            // in the mask.
            for (int c = 0; c < 3; ++c) out[c] = in[3] == 0 ? 0 : in[c];
            out[3] = in[3];
        }
    }
}

// A mask from the alpha bytes of a 32-bit colour part, for an image whose
// own mask is missing: see-through below half, as for PNG images.
void MaskFromAlpha(const TBitmap& color, TBitmap& mask) {
    // Each mask row is zeroed first, so only pixels with alpha below 128 end up see-through.
    for (Integer y = 0; y < color.Height(); ++y) {
        const Byte* in = color.ScanLine(y);
        Byte* out = mask.ScanLine(y);
        std::memset(out, 0, std::size_t(mask.BytesPerScanLine()));
        for (Integer x = 0; x < color.Width(); ++x)
            if (in[4 * x + 3] < 128) out[x / 8] |= Byte(0x80 >> (x % 8));
    }
}

}  // namespace

// Does the same sums as ParseIconImage but returns 0 instead of raising, so LoadFromStream can use
// it on any directory entry. For a 32 x 32 image at 8 bits with colours used 0, the result is 40 +
// 4 * 256 + (32 + 4) * 32 = 2216 bytes.
Int64 IconImageExtent(const Byte* Data, std::size_t Size) {
    if (Size < 40) return 0;
    const Cardinal header = U32(Data);
    // The header height covers colour part and mask, so the image is half of it.
    const Int64 width = std::int32_t(U32(Data + 4)), height = std::int32_t(U32(Data + 8)) / 2;
    const int bpp = int(U16(Data + 14));
    if ((header != 40 && header != 108 && header != 124) || width < 1 || width > MaxIconSide || height < 1 ||
        height > MaxIconSide || bpp < 1 || bpp > 32)
        return 0;
    const Cardinal used = U32(Data + 32);
    // Only images up to 8 bits carry a table: the colours used when nonzero and below 2^bpp,
    // otherwise 2^bpp entries.
    const Int64 colors = bpp <= 8 ? (used && used < (1u << bpp) ? used : Int64(1) << bpp) : 0;
    // Three 4-byte bit-field masks follow a 40-byte header under compression 3; longer headers
    // already hold them.
    const Int64 masks = U32(Data + 16) == 3 && header == 40 ? 12 : 0;
    return header + masks + 4 * colors + (Stride(width, bpp) + Stride(width, 1)) * height;
}

// Stops at the first nonzero alpha byte; a 32-bit image whose alpha bytes are all 0 counts as
// having no alpha, and its mask decides.
bool HasAlphaChannel(const TBitmap& Color) {
    if (Color.PixelFormat() != pf32bit) return false;
    for (Integer y = 0; y < Color.Height(); ++y) {
        const Byte* row = Color.ScanLine(y);
        for (Integer x = 0; x < Color.Width(); ++x)
            if (row[4 * x + 3] != 0) return true;
    }
    return false;
}

void TIconDeleter::operator()(HICON Icon) const { DestroyIcon(Icon); }

// Checks run in file order, and each NeedBytes covers the part before the offset it names. A 32 x
// 32 image at 32 bits with a 40-byte header gives TableOffset 40, ColorOffset 40, ColorBytes 4096,
// MaskOffset 4136 and MaskBytes 128, so 4264 bytes are needed. If only 4136 are given, MaskMissing
// is set instead of raising.
TIconImageLayout ParseIconImage(const Byte* Data, std::size_t Size) {
    if (Size >= 4 && Data[0] == 0x89 && Data[1] == 'P' && Data[2] == 'N' && Data[3] == 'G')
        BadImage("PNG-compressed images are not supported");
    NeedBytes(Size, 40, "the bitmap header");
    const Cardinal header = U32(Data);
    if (header != 40 && header != 108 && header != 124)
        BadImage("header size " + Num(header) + " is not 40, 108 or 124");
    NeedBytes(Size, header, "the bitmap header");
    TIconImageLayout L;
    const Int64 width = std::int32_t(U32(Data + 4));
    const Int64 height = std::int32_t(U32(Data + 8));
    if (width < 1 || width > MaxIconSide) BadImage("width " + Num(width) + " is outside 1.." + Num(MaxIconSide));
    if (height < 2 || height % 2 != 0 || height / 2 > MaxIconSide)
        BadImage("header height " + Num(height) + " is not an even number in 2.." + Num(2 * MaxIconSide));
    L.Width = Integer(width);
    L.Height = Integer(height / 2);
    L.BitsPerPixel = int(U16(Data + 14));
    const int bpp = L.BitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        BadImage("bits per pixel " + Num(bpp) + " is not 1, 4, 8, 16, 24 or 32");
    L.Compression = U32(Data + 16);
    if (L.Compression != 0 && !(L.Compression == 3 && (bpp == 16 || bpp == 32)))
        BadImage("compression " + Num(L.Compression) + " with " + Num(bpp) + " bits per pixel is not supported");
    const Cardinal used = U32(Data + 32);
    // Caps colours used at 2^bpp for table images and at 256 for the others.
    const Cardinal most = bpp <= 8 ? (1u << bpp) : 256u;
    if (used > most) BadImage("colours used " + Num(used) + " exceeds " + Num(most));
    // For more than 8 bits a nonzero colours-used value still counts as table entries in front of
    // the colour bits.
    L.ColorCount = Integer(bpp <= 8 && used == 0 ? most : used);
    L.TableOffset = header + (L.Compression == 3 && header == 40 ? 12 : 0);
    L.ColorOffset = L.TableOffset + 4 * Int64(L.ColorCount);
    L.ColorBytes = Stride(width, bpp) * L.Height;
    L.MaskOffset = L.ColorOffset + L.ColorBytes;
    L.MaskBytes = Stride(width, 1) * L.Height;
    NeedBytes(Size, L.TableOffset, "the bit-field masks");
    NeedBytes(Size, L.ColorOffset, "the colour table");
    NeedBytes(Size, L.MaskOffset, "the colour bits");
    // Writers of 32-bit images with alpha often cut the mask short or leave
    // it out: the alpha decides then (CreateIconFromResource checks there is
    // some).
    if (bpp == 32 && L.MaskOffset + L.MaskBytes > Int64(Size)) L.MaskMissing = true;
    else NeedBytes(Size, L.MaskOffset + L.MaskBytes, "the mask bits");
    return L;
}

// The returned handle belongs to the caller, who frees it with DestroyIcon. Until release,
// TIconOwner deletes the half-built object if any check raises.
HICON CreateIconFromResource(const Byte* Bits, std::size_t Size, bool Icon, Cardinal Version) {
    if (Version != IconResourceVersion) BadImage("resource format version " + Num(Version) + " is not 0x30000");
    auto result = TIconOwner(new TIconObject);
    result->Icon = Icon;
    // A cursor's 4-byte hot spot comes first and is cut off before the image is read, so offsets
    // below are from the image header. Icons get the centre as hot spot instead.
    if (!Icon) {
        NeedBytes(Size, 4, "the cursor hot spot");
        result->HotX = Integer(U16(Bits));
        result->HotY = Integer(U16(Bits + 2));
        Bits += 4;
        Size -= 4;
    }
    // PNG images skip ParseIconImage, which rejects them.
    if (IsPng(Bits, Size)) {
        FromPng(*result, Bits, Size);
        if (Icon) {
            result->HotX = result->Color->Width() / 2;
            result->HotY = result->Color->Height() / 2;
        }
        return result.release();
    }
    const TIconImageLayout L = ParseIconImage(Bits, Size);
    if (Icon) {
        result->HotX = L.Width / 2;
        result->HotY = L.Height / 2;
    }
    const Byte* maskBits = Bits + L.MaskOffset;
    // A black and white 1-bit image is kept in monochrome form: one mask bitmap of twice the
    // height, the AND mask in the top rows and the colour bits, used as the XOR image, in the
    // bottom rows.
    if (L.BitsPerPixel == 1 && L.ColorCount == 2 && IsBlackAndWhite(Bits + L.TableOffset)) {
        result->Mask = NewMask(L.Width, 2 * L.Height);
        CopyRowsIn(*result->Mask, 0, maskBits, L.Height, Stride(L.Width, 1));
        CopyRowsIn(*result->Mask, L.Height, Bits + L.ColorOffset, L.Height, Stride(L.Width, 1));
        return result.release();
    }
    // The colour part is a bitmap file without its file header and with the
    // height doubled; put both right and let the bitmap reader decode it.
    std::vector<Byte> file;
    // The bitmap file is the 14-byte file header followed by the image up to its mask: header,
    // bit-field masks, colour table and colour bits.
    file.reserve(std::size_t(14 + L.MaskOffset));
    file.push_back('B');
    file.push_back('M');
    // File size, two reserved 16-bit fields as one zero, then the offset of the colour bits,
    // counted from the start of the file.
    Put32(file, Cardinal(14 + L.MaskOffset));
    Put32(file, 0);
    Put32(file, Cardinal(14 + L.ColorOffset));
    file.insert(file.end(), Bits, Bits + L.MaskOffset);
    // Byte 8 of the info header is its height; it is written after the copy so it replaces the
    // doubled value.
    Set32(file.data() + 14 + 8, Cardinal(L.Height));
    // Icon headers do not always say 1 plane; the bitmap reader insists.
    file[14 + 12] = 1;
    file[14 + 13] = 0;
    result->Color = std::make_unique<TBitmap>();
    // LoadFromBytes decodes every supported depth and compression, so this code handles no pixel
    // formats itself.
    result->Color->LoadFromBytes(file.data(), file.size());
    result->Mask = NewMask(L.Width, L.Height);
    // Without alpha, a short mask cannot be rebuilt, so this NeedBytes raises the same mask-length
    // error ParseIconImage would have raised.
    if (L.MaskMissing) {
        if (!HasAlphaChannel(*result->Color))
            NeedBytes(Size, L.MaskOffset + L.MaskBytes, "the mask bits of an image without alpha");
        MaskFromAlpha(*result->Color, *result->Mask);
    } else {
        CopyRowsIn(*result->Mask, 0, maskBits, L.Height, Stride(L.Width, 1));
    }
    return result.release();
}

HICON CreateIconIndirect(const TIconInfo& Info) {
    // Raises before allocating, so a rejected info leaves nothing to free.
    if (!Info.Mask || Info.Mask->Empty()) throw EInvalidGraphic("An icon needs a mask bitmap");
    if (Info.Color && (Info.Color->Width() != Info.Mask->Width() || Info.Color->Height() != Info.Mask->Height()))
        throw EInvalidGraphic("Icon colour bitmap " + Num(Info.Color->Width()) + " x " + Num(Info.Color->Height()) +
                              " and mask " + Num(Info.Mask->Width()) + " x " + Num(Info.Mask->Height()) + " differ");
    // Without a colour bitmap the mask holds the AND and XOR halves, so its height must split
    // evenly.
    if (!Info.Color && Info.Mask->Height() % 2 != 0)
        throw EInvalidGraphic("A monochrome icon's mask needs an even height, not " + Num(Info.Mask->Height()));
    auto result = TIconOwner(new TIconObject);
    result->Icon = Info.Icon;
    result->HotX = Info.HotX;
    result->HotY = Info.HotY;
    result->Mask = std::make_unique<TBitmap>();
    result->Mask->Assign(*Info.Mask);
    // The copied mask is forced to 1 bit, because DrawIcon and IconResourceImage read it as 1-bit
    // rows.
    if (result->Mask->PixelFormat() != pf1bit) result->Mask->SetPixelFormat(pf1bit);
    if (Info.Color) {
        result->Color = std::make_unique<TBitmap>();
        result->Color->Assign(*Info.Color);
    }
    return result.release();
}

// Any bitmaps already in Info are dropped, so an empty part stays null rather than keeping an old
// copy.
bool GetIconInfo(HICON Icon, TIconInfo& Info) {
    if (Icon == nullptr) return false;
    Info.Icon = Icon->Icon;
    Info.HotX = Icon->HotX;
    Info.HotY = Icon->HotY;
    Info.Mask.reset();
    Info.Color.reset();
    if (Icon->Mask) {
        Info.Mask = std::make_unique<TBitmap>();
        Info.Mask->Assign(*Icon->Mask);
    }
    if (Icon->Color) {
        Info.Color = std::make_unique<TBitmap>();
        Info.Color->Assign(*Icon->Color);
    }
    return true;
}

// A deep copy through GetIconInfo and CreateIconIndirect; the new handle shares no bitmap with the
// old one and needs its own DestroyIcon.
HICON CopyIcon(HICON Icon) {
    if (Icon == nullptr) return nullptr;
    TIconInfo info;
    GetIconInfo(Icon, info);
    return CreateIconIndirect(info);
}

void DestroyIcon(HICON Icon) { delete Icon; }

HICON CreateDefaultApplicationIcon() {
    // A window: white client area under a navy title bar, framed in black.
    TIconInfo info;
    // The colour part is 4 bits per pixel, and every pixel is black before the window is drawn.
    info.Color = std::make_unique<TBitmap>();
    info.Color->SetPixelFormat(pf4bit);
    info.Color->SetSize(SystemIconSize, SystemIconSize);
    TCanvas& c = *info.Color->Canvas();
    c.Brush()->SetColor(clBlack);  // see-through pixels must be black, or they invert
    c.FillRect(Rect(0, 0, SystemIconSize, SystemIconSize));
    c.Brush()->SetColor(clWhite);
    c.Pen()->SetColor(clBlack);
    c.Rectangle(2, 4, 30, 28);
    c.Brush()->SetColor(clNavy);
    c.FillRect(Rect(3, 5, 29, 10));
    // In the mask, white (see-through) covers everything except the window rectangle (2, 4)-(30,
    // 28), which is painted black (opaque) and matches the frame drawn on the colour part.
    info.Mask = NewMask(SystemIconSize, SystemIconSize);
    TCanvas& m = *info.Mask->Canvas();
    m.Brush()->SetColor(clWhite);
    m.FillRect(Rect(0, 0, SystemIconSize, SystemIconSize));
    m.Brush()->SetColor(clBlack);
    m.FillRect(Rect(2, 4, 30, 28));
    return CreateIconIndirect(info);
}

TPoint IconSize(HICON Icon) {
    // A handle without a mask counts as 0 x 0, and DrawIcon and IconResourceImage then do nothing.
    if (Icon == nullptr || !Icon->Mask) return Point(0, 0);
    if (Icon->Color) return Point(Icon->Color->Width(), Icon->Color->Height());
    // A monochrome mask stacks two images, so the icon is half its height.
    return Point(Icon->Mask->Width(), Icon->Mask->Height() / 2);
}

void DrawIcon(TCanvas& Canvas, const TRect& Rect, HICON Icon) {
    if (Icon == nullptr || !Icon->Mask || Rect.IsEmpty()) return;
    const TPoint size = IconSize(Icon);
    const TRect source = ::Rect(0, 0, size.x, size.y);
    const TCopyMode mode = Canvas.CopyMode();
    // Restores the canvas copy mode on every return below.
    auto restore = ScopeExit([&] { Canvas.SetCopyMode(mode); });
    // AND with the top half clears the opaque pixels, then XOR with the bottom half paints or
    // inverts them.
    if (!Icon->Color) {
        Canvas.SetCopyMode(cmSrcAnd);
        Canvas.CopyFromBitmap(Rect, *Icon->Mask, source);
        Canvas.SetCopyMode(cmSrcInvert);
        Canvas.CopyFromBitmap(Rect, *Icon->Mask, ::Rect(0, size.y, size.x, 2 * size.y));
        return;
    }
    // An image with alpha is blended by it, as the desktop draws it; its
    // mask is often empty or contradicts the alpha, and serves only images
    // without alpha.
    if (HasAlphaChannel(*Icon->Color)) {
        Canvas.CopyBlended(Rect, *Icon->Color, source);
        return;
    }
    // CopyMasked draws only the opaque pixels. The loop below builds the XOR pass for see-through
    // pixels whose colour is not black.
    Canvas.CopyMasked(Rect, *Icon->Color, source, *Icon->Mask);
    // See-through pixels that are not black invert what lies below them.
    TBitmap invert;
    invert.SetPixelFormat(pf24bit);
    invert.SetSize(size.x, size.y);
    // Set when at least one see-through pixel has a colour; otherwise the XOR pass is skipped.
    bool any = false;
    for (Integer y = 0; y < size.y; ++y)
        for (Integer x = 0; x < size.x; ++x) {
            const TColor c = Icon->Color->GetPixel(x, y);
            any |= Icon->Mask->PixelValue(x, y) != 0 && c != clBlack;
            // Opaque pixels are black in this bitmap, and XOR with black leaves what CopyMasked
            // drew.
            invert.SetPixel(x, y, Icon->Mask->PixelValue(x, y) != 0 ? c : clBlack);
        }
    if (!any) return;
    Canvas.SetCopyMode(cmSrcInvert);
    Canvas.CopyFromBitmap(Rect, invert, source);
}

// Returns an empty vector for a null handle or one without a mask.
std::vector<Byte> IconResourceImage(HICON Icon) {
    std::vector<Byte> out;
    if (Icon == nullptr || !Icon->Mask) return out;
    const TPoint size = IconSize(Icon);
    const Int64 maskStride = Stride(size.x, 1);
    if (Icon->Color) {
        const std::vector<Byte> file = Icon->Color->SaveToBytes();
        // Offset 10 of the bitmap file gives where its colour bits start; the 14-byte file header
        // is then cut off.
        const Cardinal bitsOffset = U32(file.data() + 10);
        out.assign(file.begin() + 14, file.end());
        Set32(out.data() + 8, Cardinal(2 * size.y));
        // Byte 20 of the info header is the image size: the colour bits plus one padded mask row
        // per image row. For 32 x 32 at 4 bits that is 512 + 128 bytes.
        Set32(out.data() + 20, Cardinal(file.size() - bitsOffset + maskStride * size.y));
        CopyRowsOut(out, *Icon->Mask, 0, size.y);
        return out;
    }
    // A 40-byte 1-bit header of doubled height whose image size covers the XOR and AND halves.
    Put32(out, 40);
    Put32(out, Cardinal(size.x));
    Put32(out, Cardinal(2 * size.y));
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, 0);
    Put32(out, Cardinal(2 * maskStride * size.y));
    // Pixels per metre, colours used and colours important, all 0, followed by the table entries
    // black and white that IsBlackAndWhite checks.
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0xFFFFFF);
    // The bottom (XOR) half becomes the colour bits and the top (AND) half the mask, the order
    // CreateIconFromResource reads back.
    CopyRowsOut(out, *Icon->Mask, size.y, size.y);
    CopyRowsOut(out, *Icon->Mask, 0, size.y);
    return out;
}

// ---------------------------------------------------------------------------
// TIcon

struct TIcon::TIconImage {
    std::vector<Byte> Data;  // the icon file as read; empty for an icon made from a handle
    // Owns the decoded image. Icons sharing this TIconImage through Assign share this handle too.
    TIconOwner Handle;
};

namespace {

[[noreturn]] void BadIconFile(const AnsiString& what) { throw EInvalidGraphic("Icon file: " + what); }

// The icon file of one image.
std::vector<Byte> IconFileOf(HICON Icon) {
    // Wraps the resource image in a 6-byte header (reserved 0, type 1, one image) and one 16-byte
    // directory entry.
    const std::vector<Byte> image = IconResourceImage(Icon);
    const TPoint size = IconSize(Icon);
    const Cardinal bpp = U16(image.data() + 14);
    std::vector<Byte> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    // Sides of 256 or more are written as 0.
    out.push_back(Byte(size.x >= 256 ? 0 : size.x));
    out.push_back(Byte(size.y >= 256 ? 0 : size.y));
    // Fewer than 8 bits give 2^bpp colours, for example 16 for 4 bits; 8 bits and more give 0.
    out.push_back(Byte(bpp < 8 ? 1u << bpp : 0));
    out.push_back(0);
    Put16(out, 1);
    Put16(out, bpp);
    Put32(out, Cardinal(image.size()));
    // The image starts right after the header and the single entry: 6 + 16 = 22.
    Put32(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

std::unique_ptr<TGraphic> TIcon::NewInstance() const { return std::make_unique<TIcon>(); }

// A null source empties the icon; the stored FWidth and FHeight stay as they were.
void TIcon::Assign(TPersistent* Source) {
    if (Source == nullptr) {
        FImage.reset();
        Changed(this);
        return;
    }
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        if (i == this) return;
        // Shares the image rather than copying it; replacing FImage in either icon later leaves
        // the other one's image in place.
        FImage = i->FImage;
        FWidth = i->FWidth;
        FHeight = i->FHeight;
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::LoadFromStream(TStream* Stream) {
    std::vector<Byte> file(6);
    if (Stream->Read(file.data(), 6) != 6) BadIconFile("the header needs 6 bytes");
    const Cardinal reserved = U16(file.data()), type = U16(file.data() + 2), count = U16(file.data() + 4);
    if (reserved != 0) BadIconFile("reserved field " + Num(reserved) + " is not 0");
    if (type != 1) BadIconFile("resource type " + Num(type) + " is not an icon (1)");
    if (count == 0) BadIconFile("the file holds no image");
    // The 6-byte header plus 16 bytes for each entry; at most 6 + 16 * 65535 bytes.
    const Int64 directoryEnd = 6 + 16 * Int64(count);
    file.resize(std::size_t(directoryEnd));
    if (Stream->Read(file.data() + 6, LongInt(directoryEnd - 6)) != directoryEnd - 6)
        BadIconFile("the directory of " + Num(count) + " images needs " + Num(directoryEnd) + " bytes");
    Int64 end = directoryEnd;
    for (Cardinal i = 0; i < count; ++i) {
        const Byte* e = file.data() + 6 + 16 * i;
        const Int64 size = U32(e + 8), offset = U32(e + 12);
        if (offset < directoryEnd)
            BadIconFile("image " + Num(i) + " starts at byte " + Num(offset) + ", inside the directory");
        // The furthest offset plus size over all entries; data past it is not read yet.
        end = std::max(end, offset + size);
    }
    const Int64 left = Stream->Size() - Stream->Position();
    // Everything the stream still holds after the directory, so readTo never asks for more than
    // the stream has.
    const Int64 fileEnd = directoryEnd + std::max<Int64>(left, 0);
    if (end > fileEnd) BadIconFile("the images end at byte " + Num(end) + ", the file has " + Num(fileEnd));
    // Grows the buffer to upTo bytes, clamped to the file end, reading only the missing tail;
    // smaller requests change nothing.
    const auto readTo = [&](Int64 upTo) {
        upTo = std::min(upTo, fileEnd);
        const Int64 have = Int64(file.size());
        if (upTo <= have) return;
        file.resize(std::size_t(upTo));
        Stream->ReadBuffer(file.data() + have, LongInt(upTo - have));
    };
    readTo(end);
    // A directory entry may give a size smaller than its image (a 1 x 4
    // cursor said to take 8 bytes): a bitmap image runs as far as its own
    // header says, as other readers take it, within the file.
    std::vector<Int64> sizes(count);
    for (Cardinal i = 0; i < count; ++i) {
        const Byte* e = file.data() + 6 + 16 * i;
        const Int64 offset = U32(e + 12);
        sizes[i] = U32(e + 8);
        // Reads each image's header so its own extent can override a directory size that is too
        // small. For a 1 x 4 image at 1 bit the extent is 40 + 8 + (4 + 4) * 4 = 80, so a stated
        // size of 8 grows to 80, or to what the file still holds.
        readTo(offset + 40);
        if (offset + 40 > Int64(file.size())) continue;
        const Int64 extent = IconImageExtent(file.data() + offset, 40);
        if (extent <= sizes[i]) continue;
        readTo(offset + extent);
        sizes[i] = std::max(sizes[i], std::min(extent, Int64(file.size()) - offset));
    }
    // The image nearest to the system icon size, the most colours first.
    int best = -1;
    Int64 bestDistance = 0;
    int bestBits = 0;
    for (Cardinal i = 0; i < count; ++i) {
        const Byte* e = file.data() + 6 + 16 * i;
        const Byte* image = file.data() + U32(e + 12);
        const Int64 size = sizes[i];
        Int64 w, h;
        int bits;
        // Entries that are neither PNG nor bitmap header are skipped; an entry counted in the
        // directory can thus lose without error.
        if (Integer pw, ph; PngSize(image, std::size_t(size), pw, ph)) {
            w = pw, h = ph;
            bits = int(U16(e + 6));  // the directory's; a PNG's own depth counts per channel
        } else if (size >= 40 && U32(image) >= 40 && U32(image) <= 124) {
            w = std::int32_t(U32(image + 4)), h = std::int32_t(U32(image + 8)) / 2;
            bits = int(U16(image + 14));
        } else {
            continue;  // neither a bitmap header nor a PNG
        }
        // Closeness counts width and height misses together, so 48 x 48 and 16 x 16 tie at 32.
        // Only a strictly smaller distance or, at equal distance, strictly more bits replaces the
        // pick, so the earlier entry wins a full tie.
        const Int64 distance = std::abs(w - SystemIconSize) + std::abs(h - SystemIconSize);
        if (best < 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = int(i);
            bestDistance = distance;
            bestBits = bits;
        }
    }
    if (best < 0) BadIconFile("no image holds a bitmap or a PNG picture");
    const Byte* e = file.data() + 6 + 16 * best;
    auto image = std::make_shared<TIconImage>();
    // FImage is replaced only after the chosen image decoded, so a raise leaves the icon
    // unchanged. The whole file is kept for SaveToStream, not only the chosen image.
    image->Handle.reset(CreateIconFromResource(file.data() + U32(e + 12), std::size_t(sizes[best]), true));
    image->Data = std::move(file);
    FImage = std::move(image);
    Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
    if (Empty()) throw EInvalidGraphicOperation("Cannot save an empty icon");
    // An icon made by SetHandle has no file bytes and is written as a one-image file built from
    // its handle.
    const std::vector<Byte> bytes = FImage->Data.empty() ? IconFileOf(FImage->Handle.get()) : FImage->Data;
    Stream->WriteBuffer(bytes.data(), LongInt(bytes.size()));
}

void TIcon::LoadFromClipboardFormat(const AnsiString&, const std::vector<Byte>& Data) {
    TMemoryStream stream;
    if (!Data.empty()) stream.WriteBuffer(Data.data(), LongInt(Data.size()));
    // The stream is rewound after writing, because LoadFromStream reads from the position.
    stream.SetPosition(0);
    LoadFromStream(&stream);
}

void TIcon::SaveToClipboardFormat(AnsiString&, std::vector<Byte>& Data) {
    TMemoryStream stream;
    SaveToStream(&stream);
    const Byte* p = static_cast<const Byte*>(stream.Memory());
    Data.assign(p, p + stream.Size());
}

void TIcon::Draw(TCanvas& ACanvas, const TRect& Rect) { DrawIcon(ACanvas, Rect, Handle()); }

// An empty icon reports the size kept by SetWidth and SetHeight, which starts at the system icon
// size.
Integer TIcon::Width() const { return Empty() ? FWidth : IconSize(Handle()).x; }
Integer TIcon::Height() const { return Empty() ? FHeight : IconSize(Handle()).y; }

void TIcon::SetWidth(Integer Value) {
    if (!Empty()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
    FWidth = Value;
}

void TIcon::SetHeight(Integer Value) {
    if (!Empty()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
    FHeight = Value;
}

// An image holder without a handle also counts as empty.
bool TIcon::Empty() const { return !FImage || !FImage->Handle; }

HICON TIcon::Handle() const { return FImage ? FImage->Handle.get() : nullptr; }

void TIcon::SetHandle(HICON Value) {
    // Taking the handle already held would give it a second owner, so it returns without change or
    // Changed.
    if (Value == Handle()) return;
    if (Value == nullptr) {
        FImage.reset();
    } else {
        // A new holder with no file bytes; other icons that shared the old holder keep it.
        auto image = std::make_shared<TIconImage>();
        image->Handle.reset(Value);
        FImage = std::move(image);
    }
    Changed(this);
}
