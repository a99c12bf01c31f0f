/*
 * Converts Windows resource data for icons, cursors, bitmaps and icon or cursor groups to and from
 * pictures and the .ico, .cur and .bmp file formats. An icon or cursor image resource holds an
 * info header, colour data and an AND mask, and a cursor's data is led by a 4-byte hot spot. A
 * group resource holds a 6-byte header and 14-byte entries that name image resources by number.
 * Group export gathers those images into one file with a 16-byte-entry directory, and group import
 * splits such a file into new image resources plus fresh group entries. Bitmap resources are
 * stored without the 14-byte file header, which BitmapFile rebuilds, and renaming a numbered image
 * rewrites the numbers in the module's matching groups.
 */
#include "media/ResourceGraphics.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/ByteFields.h"
#include "media/unitEXGraphics.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Jpeg.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

using byte_fields::U16;
using byte_fields::U32;
using byte_fields::Put16;
using byte_fields::Put32;

namespace {

// Nothing is written for an empty vector.
void Write(TStream* Stream, const std::vector<Byte>& Bytes) {
    if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), LongInt(Bytes.size()));
}
AnsiString Num(Int64 Value) { return std::to_string(Value); }

// 15-bit pixels are stored in 16 bits, so bit counts written into headers and group entries come
// from here rather than from PixelFormatBits.
int StoredBits(TPixelFormat Format) { return Format == pf15bit ? 16 : PixelFormatBits(Format); }

// A directory entry's colour count: 2^bits, 0 for 256 and more.
Byte DirectoryColors(int Bits) { return Bits < 8 ? Byte(1u << Bits) : 0; }

}  // namespace

// Maps a header's bit count to a pixel format; any other count, such as 0 or 2, raises
// EResourceError.
TPixelFormat ResourcePixelFormat(int BitsPerPixel) {
    switch (BitsPerPixel) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: throw EResourceError("Invalid pixel format in TIconResource");
    }
}

// ---------------------------------------------------------------------------
// Icon and cursor images

TIconCursorResource::TIconCursorResource(TResourceModule* AModule, const TResourceId& AType,
                                         const std::vector<Byte>& AData, const TResourceId& AName,
                                         Integer ADefaultSize, TPixelFormat ADefaultFormat)
    : TGraphicsResource(AModule, AType, AData, AName), FWidth(ADefaultSize), FHeight(ADefaultSize),
      FPixelFormat(ADefaultFormat) {}

// New icons default to 32x32 at 4 bits and cursors to SystemCursorSize at 1 bit; these fields only
// count while the data is empty.
TIconResource::TIconResource(TResourceModule* AModule, const TResourceId& AType, const std::vector<Byte>& AData,
                             const TResourceId& AName)
    : TIconCursorResource(AModule, AType, AData, AName, 32, pf4bit) {}

TCursorResource::TCursorResource(TResourceModule* AModule, const TResourceId& AType, const std::vector<Byte>& AData,
                                 const TResourceId& AName)
    : TIconCursorResource(AModule, AType, AData, AName, SystemCursorSize, pf1bit) {}

const TResourceClass& TIconResource::StaticClass() {
    static const TResourceClass c = MakeResourceClass<TIconResource>("TIconResource", 3, true);
    return c;
}

const TResourceClass& TCursorResource::StaticClass() {
    static const TResourceClass c = MakeResourceClass<TCursorResource>("TCursorResource", 1, true);
    return c;
}

// The 40-byte info header after HeaderOffset, read by Width, Height, PixelFormat and DoExport;
// data too short to hold it raises EInvalidGraphic.
const Byte* TIconCursorResource::Header() const {
    const std::vector<Byte>& d = Data();
    if (d.size() < std::size_t(HeaderOffset()) + 40) throw EInvalidGraphic("Invalid Icon or Cursor");
    return d.data() + HeaderOffset();
}

// The header's height at offset 8 covers the colour rows plus the mask rows, so it is halved: a
// stored 64 gives a height of 32.
Integer TIconCursorResource::Width() const { return Data().empty() ? FWidth : Integer(U32(Header() + 4)); }
Integer TIconCursorResource::Height() const { return Data().empty() ? FHeight : Integer(U32(Header() + 8) / 2); }

// The bit count is at offset 14 and the compression at 16. Compression 3 means bit-field masks
// follow the header, the red one at offset 40. A red mask of 0x7C00 gives 5-5-5, any other gives
// 5-6-5, and data too short for the 12 mask bytes counts as 16-bit.
TPixelFormat TIconCursorResource::PixelFormat() const {
    if (Data().empty()) return FPixelFormat;
    const Byte* h = Header();
    const int bits = int(U16(h + 14));
    if (bits != 16) return ResourcePixelFormat(bits);
    // 5-5-5 pixels come plain or with their masks spelled out.
    if (U32(h + 16) != 3) return pf15bit;
    const bool masks = Data().size() >= std::size_t(HeaderOffset()) + 52;
    return masks && U32(h + 40) == 0x7C00 ? pf15bit : pf16bit;
}

// Icons, and data under 4 bytes, give (0, 0); a cursor's hot spot is the two 16-bit values that
// lead its data.
TPoint TIconCursorResource::HotSpot() const {
    if (IsIcon() || Data().size() < 4) return Point(0, 0);
    return Point(Integer(U16(Data().data())), Integer(U16(Data().data() + 2)));
}

// Once the data holds an image, its size and format come from the header, so the setters only work
// on an empty resource.
void TIconCursorResource::SetWidth(Integer Value) {
    if (!Data().empty()) throw EResourceError("Can't change icon/cursor width");
    FWidth = Value;
}

void TIconCursorResource::SetHeight(Integer Value) {
    if (!Data().empty()) throw EResourceError("Can't change icon/cursor height");
    FHeight = Value;
}

void TIconCursorResource::SetPixelFormat(TPixelFormat Value) {
    if (!Data().empty()) throw EResourceError("Can't change icon/cursor pixel format");
    // pfDevice and pfCustom have no fixed bit count to store.
    if (Value == pfDevice || Value == pfCustom) throw EResourceError("Invalid pixel format in TIconResource");
    FPixelFormat = Value;
}

// Builds a blank image from the default fields, with each row padded to 4 bytes. For 32x32 at 4
// bits, a colour row is (32*4+31)/32*4 = 16 bytes, so there are 512 colour bytes, and a mask row
// is (32+31)/32*4 = 4 bytes, so there are 128 mask bytes.
void TIconCursorResource::InitNew() {
    const int bits = StoredBits(FPixelFormat);
    const bool fields = bits == 16;
    const std::vector<TRGBQuad> table = StandardIconColorTable(FPixelFormat);
    const Cardinal colorBytes = Cardinal(((Int64(FWidth) * bits + 31) / 32) * 4 * FHeight);
    const Cardinal maskBytes = Cardinal(((Int64(FWidth) + 31) / 32) * 4 * FHeight);
    std::vector<Byte> d;
    // Cursors get a zero hot spot ahead of the header, the layout HotSpot reads.
    if (!IsIcon()) Put32(d, 0);
    Put32(d, 40);
    Put32(d, Cardinal(FWidth));
    // Doubled because the mask rows follow the colour rows, as Height expects.
    Put32(d, Cardinal(2 * FHeight));
    Put16(d, 1);
    Put16(d, Cardinal(bits));
    // Compression 3 (bit fields) for 16-bit pixels and 0 otherwise, then the image size covering
    // colour and mask bytes.
    Put32(d, fields ? 3 : 0);
    Put32(d, colorBytes + maskBytes);
    // Pixels per metre in x and y, colours used and colours important, all zero.
    for (int i = 0; i < 4; ++i) Put32(d, 0);
    // Red, green and blue masks for 5-5-5 or 5-6-5; PixelFormat tells the two apart by the red
    // mask.
    if (fields) {
        const bool five = FPixelFormat == pf15bit;
        Put32(d, five ? 0x7C00 : 0xF800);
        Put32(d, five ? 0x03E0 : 0x07E0);
        Put32(d, 0x001F);
    }
    // Each table entry is stored blue, green, red and a zero byte.
    for (const TRGBQuad& q : table) d.insert(d.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
    d.resize(d.size() + colorBytes, 0);
    // Colour bits start at zero and every mask bit is set.
    d.resize(d.size() + maskBytes, 0xFF);
    SetDataQuietly(std::move(d));
}

// The whole resource data is loaded as an icon or cursor. The stream is rewound first because
// writing leaves it at the end.
void TIconCursorResource::GetImage(TPicture* Picture) {
    std::unique_ptr<TIconCursor> image;
    if (IsIcon()) image = std::make_unique<TExIcon>();
    else image = std::make_unique<TExCursor>();
    TMemoryStream stream;
    Write(&stream, Data());
    stream.SetPosition(0);
    image->LoadFromStream(&stream);
    Picture->SetGraphic(image.get());
}

// Only a non-empty icon or cursor graphic is taken. It is copied into the image class matching
// this resource, and that image's Data() becomes the new resource data, under a default
// description when none is given.
void TIconCursorResource::SetImage(TPicture* Picture, const AnsiString& Description) {
    auto* source = dynamic_cast<TIconCursor*>(Picture ? Picture->Graphic() : nullptr);
    if (source == nullptr || source->Empty())
        throw EResourceError("An icon or cursor resource takes only an icon or cursor image");
    std::unique_ptr<TIconCursor> image;
    if (IsIcon()) image = std::make_unique<TExIcon>();
    else image = std::make_unique<TExCursor>();
    image->Assign(source);
    const AnsiString description = !Description.empty() ? Description : IsIcon() ? "icon changed" : "change cursor";
    ChangeData(description, image->Data());
}

// Groups refer to images by number, so only a rename away from a numeric name inside a module is
// passed on. Each group of the matching class, icon or cursor, has the old number replaced.
void TIconCursorResource::Rename(const AnsiString& NewName) {
    const TResourceId old = Name();
    TGraphicsResource::Rename(NewName);
    if (old == Name() || !old.IsNumber || Module() == nullptr) return;
    const TResourceClass& groups = IsIcon() ? TIconGroupResource::StaticClass() : TCursorGroupResource::StaticClass();
    for (int i = 0; i < Module()->ResourceCount(); ++i)
        if (auto* g = dynamic_cast<TGroupResource*>(Module()->ResourceDetails(i)); g && &g->Class() == &groups)
            g->ReplaceImageNumber(old.Number, Name().Number);
}

// Writes a one-image .ico or .cur: a 6-byte header with type 1 or 2 and count 1, one 16-byte
// entry, then the image at offset 22 (6 + 16). Width and height are cut to a byte, so 256 is
// written as 0.
void TIconCursorResource::DoExport(TStream* Stream) {
    const std::vector<Byte>& d = Data();
    const Byte* h = Header();
    const int bits = int(U16(h + 14));
    const Cardinal size = Cardinal(d.size() - std::size_t(HeaderOffset()));
    std::vector<Byte> out;
    Put16(out, 0);
    Put16(out, IsIcon() ? 1 : 2);
    Put16(out, 1);
    out.push_back(Byte(Width()));
    out.push_back(Byte(Height()));
    if (IsIcon()) {
        // Icon entry: colour count, a reserved zero, one plane and the header's bit count.
        out.push_back(DirectoryColors(bits));
        out.push_back(0);
        Put16(out, 1);
        Put16(out, Cardinal(bits));
    } else {
        // Cursor entry: zero colour count and reserved byte; the planes and bit count slots hold
        // the hot spot.
        out.push_back(0);
        out.push_back(0);
        Put16(out, Cardinal(HotSpot().x));
        Put16(out, Cardinal(HotSpot().y));
    }
    // The size and the copied bytes skip the data before the header, so a cursor's hot spot lives
    // only in the directory entry.
    Put32(out, size);
    Put32(out, 22);
    out.insert(out.end(), d.begin() + HeaderOffset(), d.end());
    Write(Stream, out);
}

// ---------------------------------------------------------------------------
// Bitmaps

const TResourceClass& TBitmapResource::StaticClass() {
    static const TResourceClass c = MakeResourceClass<TBitmapResource>("TBitmapResource", 2, false);
    return c;
}

namespace {

// The bitmap file of resource data: "BM", the file size, 0, and the offset
// of the pixels behind the header, the bit-field masks and the colour table.
std::vector<Byte> BitmapFile(const std::vector<Byte>& Data) {
    // The pixel offset counts the file header, the info header, any masks and the colour table. An
    // 8-bit image with a 40-byte header and no colours-used count has 256 colours: 14 + 40 + 1024
    // = 1078. A 16-bit bit-field image with a 40-byte header adds 12 mask bytes: 14 + 40 + 12 =
    // 66. Longer headers already hold their masks, so nothing is added for them.
    if (Data.size() < 40) throw EInvalidGraphic("Bitmap resource of " + Num(Int64(Data.size())) + " bytes has no header");
    const Int64 header = U32(Data.data());
    const Cardinal bits = U16(Data.data() + 14), compression = U32(Data.data() + 16), used = U32(Data.data() + 32);
    Int64 colors = used;
    if (bits <= 8 && used == 0) colors = Int64(1) << bits;
    const Int64 masks = compression == 3 && header == 40 ? 12 : 0;
    const Int64 offset = 14 + header + masks + 4 * colors;
    std::vector<Byte> file{'B', 'M'};
    // The file size is the resource data plus the 14-byte file header.
    Put32(file, Cardinal(14 + Data.size()));
    Put32(file, 0);
    Put32(file, Cardinal(offset));
    file.insert(file.end(), Data.begin(), Data.end());
    return file;
}

}  // namespace

// A new bitmap is 16x16 at 8 bits with the standard table, filled white. It is saved as a file,
// and everything past the 14-byte file header is kept.
void TBitmapResource::InitNew() {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(16, 16);
    bitmap.SetColorTable(StandardIconColorTable(pf8bit));
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
    const std::vector<Byte> file = bitmap.SaveToBytes();
    SetDataQuietly(std::vector<Byte>(file.begin() + 14, file.end()));
}

// The file header is rebuilt in front of the resource data so the bitmap class can load it.
void TBitmapResource::GetImage(TPicture* Picture) {
    const std::vector<Byte> file = BitmapFile(Data());
    TBitmap bitmap;
    bitmap.LoadFromBytes(file.data(), file.size());
    Picture->SetGraphic(&bitmap);
}

// The picture's graphic is converted through a bitmap; an empty result raises. The file header is
// dropped before the data is stored.
void TBitmapResource::SetImage(TPicture* Picture, const AnsiString& Description) {
    TBitmap bitmap;
    bitmap.Assign(Picture ? Picture->Graphic() : nullptr);
    if (bitmap.Empty()) throw EResourceError("A bitmap resource takes only a picture that is not empty");
    const std::vector<Byte> file = bitmap.SaveToBytes();
    ChangeData(Description.empty() ? AnsiString("bitmap changed") : Description,
               std::vector<Byte>(file.begin() + 14, file.end()));
}

void TBitmapResource::DoExport(TStream* Stream) { Write(Stream, BitmapFile(Data())); }

// Files named .jpg or .jpeg are decoded and re-saved as a bitmap file; any other file must start
// with "BM".
void TBitmapResource::DoImport(const AnsiString& FileName, const std::vector<Byte>& Bytes) {
    std::vector<Byte> file = Bytes;
    const AnsiString ext = ExtractFileExt(FileName);
    if (SameText(ext, ".jpg") || SameText(ext, ".jpeg")) {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(Bytes.data(), Bytes.size());
        TBitmap bitmap;
        bitmap.Assign(&jpeg);
        file = bitmap.SaveToBytes();
    } else if (Bytes.size() < 2 || Bytes[0] != 'B' || Bytes[1] != 'M') {
        throw EResourceError("\"" + FileName + "\" is not a bitmap file: it does not start with \"BM\"");
    }
    // Loading the result into check first lets a file the bitmap class cannot read fail before the
    // data is imported.
    TBitmap check;
    check.LoadFromBytes(file.data(), file.size());
    // The 14-byte file header is stripped to leave resource-shaped data.
    TGraphicsResource::DoImport(FileName, std::vector<Byte>(file.begin() + 14, file.end()));
}

// ---------------------------------------------------------------------------
// Groups

const TResourceClass& TIconGroupResource::StaticClass() {
    static const TResourceClass c = MakeResourceClass<TIconGroupResource>("TIconGroupResource", 14, false);
    return c;
}

const TResourceClass& TCursorGroupResource::StaticClass() {
    static const TResourceClass c = MakeResourceClass<TCursorGroupResource>("TCursorGroupResource", 12, false);
    return c;
}

const TResourceClass& TGroupResource::ImageClass() const {
    return IsIconGroup() ? TIconResource::StaticClass() : TCursorResource::StaticClass();
}

// Group data is a 6-byte header (reserved, kind 1 for icons or 2 for cursors, count), then count
// 14-byte entries; 3 entries need 6 + 42 = 48 bytes. Icon entries start with byte-wide width,
// height, colours and reserved. Cursor entries start with a 16-bit width and a doubled 16-bit
// height, halved here. The last 2 bytes are the image's resource number.
std::vector<TGroupEntry> TGroupResource::Entries() const {
    const std::vector<Byte>& d = Data();
    if (d.size() < 6) throw EResourceError("Group " + DisplayName() + ": the 6-byte header is missing");
    const Cardinal kind = U16(d.data() + 2), count = U16(d.data() + 4);
    if (kind != (IsIconGroup() ? 1u : 2u))
        throw EResourceError("Group " + DisplayName() + ": kind " + Num(kind) + " does not match the group");
    if (6 + 14 * Int64(count) > Int64(d.size()))
        throw EResourceError("Group " + DisplayName() + ": " + Num(count) + " entries do not fit the " +
                             Num(Int64(d.size())) + "-byte data");
    std::vector<TGroupEntry> entries;
    for (Cardinal i = 0; i < count; ++i) {
        const Byte* e = d.data() + 6 + 14 * i;
        TGroupEntry g;
        if (IsIconGroup()) {
            g.Width = e[0];
            g.Height = e[1];
            g.Colors = e[2];
            g.Reserved = e[3];
        } else {
            g.Width = Word(U16(e));
            g.Height = Word(U16(e + 2) / 2);
        }
        g.Planes = Word(U16(e + 4));
        g.BitCount = Word(U16(e + 6));
        g.Size = U32(e + 8);
        g.Id = Word(U16(e + 12));
        entries.push_back(g);
    }
    return entries;
}

namespace {

// The inverse of Entries: icon width and height are cut to a byte, and cursor height is doubled
// back.
std::vector<Byte> GroupData(const std::vector<TGroupEntry>& Entries, bool Icons) {
    std::vector<Byte> d;
    Put16(d, 0);
    Put16(d, Icons ? 1 : 2);
    Put16(d, Cardinal(Entries.size()));
    for (const TGroupEntry& g : Entries) {
        if (Icons) {
            d.insert(d.end(), {Byte(g.Width), Byte(g.Height), g.Colors, g.Reserved});
        } else {
            Put16(d, g.Width);
            Put16(d, Cardinal(g.Height) * 2);
        }
        Put16(d, g.Planes);
        Put16(d, g.BitCount);
        Put32(d, g.Size);
        Put16(d, g.Id);
    }
    return d;
}

}  // namespace

void TGroupResource::SetEntries(const std::vector<TGroupEntry>& Entries, const AnsiString& Description) {
    ChangeData(Description, GroupData(Entries, IsIconGroup()));
}

// The data is rewritten only when some entry used the old number, so groups that don't refer to it
// stay unchanged.
void TGroupResource::ReplaceImageNumber(Word Old, Word New) {
    std::vector<TGroupEntry> entries = Entries();
    bool any = false;
    for (TGroupEntry& g : entries)
        if (g.Id == Old) g.Id = New, any = true;
    if (any) SetEntries(entries, "change resource name");
}

// Creates a blank image resource under a free number and makes this group a one-entry list
// describing it. Size is the whole image data, cursor hot spot included.
void TGroupResource::InitNew() {
    const Word number = Module()->GetUniqueResourceName(ImageClass());
    auto* image = static_cast<TIconCursorResource*>(ImageClass().CreateNew(Module(), Language(), TResourceId::Of(number)));
    TGroupEntry g;
    g.Width = Word(image->Width());
    g.Height = Word(image->Height());
    g.Colors = DirectoryColors(PixelFormatBits(image->PixelFormat()));
    g.Planes = 1;
    g.BitCount = Word(StoredBits(image->PixelFormat()));
    g.Size = Cardinal(image->Data().size());
    g.Id = number;
    SetDataQuietly(GroupData({g}, IsIconGroup()));
}

// Builds an .ico or .cur from the group. Every listed image is looked up by number first, so a
// missing one raises before anything is written.
void TGroupResource::DoExport(TStream* Stream) {
    const std::vector<TGroupEntry> entries = Entries();
    std::vector<const TIconCursorResource*> images;
    for (const TGroupEntry& g : entries) {
        auto* image = dynamic_cast<const TIconCursorResource*>(Module()->FindResource(ImageClass(), IntToStr(g.Id)));
        if (image == nullptr)
            throw EResourceError("Group " + DisplayName() + ": image " + Num(g.Id) + " is not in the module");
        images.push_back(image);
    }
    // Cursor data loses its 4-byte hot spot, which moves into the directory entry.
    const int skip = IsIconGroup() ? 0 : 4;
    std::vector<Byte> out;
    Put16(out, 0);
    Put16(out, IsIconGroup() ? 1 : 2);
    Put16(out, Cardinal(entries.size()));
    // Image data starts after the directory: with 2 entries, at 6 + 2*16 = 38. Each next image
    // starts where the last one ended.
    Cardinal offset = Cardinal(6 + 16 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TGroupEntry& g = entries[i];
        const Cardinal size = Cardinal(images[i]->Data().size() - std::size_t(std::min<std::size_t>(skip, images[i]->Data().size())));
        // Width and height come from the group entry, already halved for cursors, and are cut to a
        // byte.
        out.insert(out.end(), {Byte(g.Width), Byte(g.Height), g.Colors, g.Reserved});
        if (IsIconGroup()) {
            Put16(out, g.Planes);
            Put16(out, g.BitCount);
        } else {
            Put16(out, Cardinal(images[i]->HotSpot().x));
            Put16(out, Cardinal(images[i]->HotSpot().y));
        }
        Put32(out, size);
        Put32(out, offset);
        offset += size;
    }
    // Images are appended in entry order so the offsets written above match.
    for (const TIconCursorResource* image : images)
        out.insert(out.end(), image->Data().begin() + std::min<std::ptrdiff_t>(skip, std::ptrdiff_t(image->Data().size())),
                   image->Data().end());
    Write(Stream, out);
}

// The file must start with a zero, the group's kind and a count, and its directory of 16-byte
// entries must fit.
void TGroupResource::DoImport(const AnsiString& FileName, const std::vector<Byte>& Bytes) {
    const AnsiString what = IsIconGroup() ? "an icon file" : "a cursor file";
    if (Bytes.size() < 6 || U16(Bytes.data()) != 0 || U16(Bytes.data() + 2) != (IsIconGroup() ? 1u : 2u))
        throw EResourceError("\"" + FileName + "\" is not " + what);
    const Cardinal count = U16(Bytes.data() + 4);
    if (6 + 16 * Int64(count) > Int64(Bytes.size()))
        throw EResourceError("\"" + FileName + "\": the directory of " + Num(count) + " images runs past the end of the file");
    // Every image is checked before any resource is made.
    struct TImage {
        const Byte* Entry;
        std::vector<Byte> Data;
    };
    std::vector<TImage> images;
    for (Cardinal i = 0; i < count; ++i) {
        const Byte* e = Bytes.data() + 6 + 16 * i;
        const Int64 offset = U32(e + 12);
        Int64 size = U32(e + 8);
        // An entry may say less than its image takes; the image's header counts.
        if (offset < Int64(Bytes.size()))
            size = std::max(size, std::min(IconImageExtent(Bytes.data() + offset, Bytes.size() - std::size_t(offset)),
                                           Int64(Bytes.size()) - offset));
        if (offset + size > Int64(Bytes.size()))
            throw EResourceError("\"" + FileName + "\": image " + Num(i) + " ends at byte " + Num(offset + size) +
                                 ", the file has " + Num(Int64(Bytes.size())));
        ParseIconImage(Bytes.data() + offset, std::size_t(size));
        TImage image{e, {}};
        // Cursor images get the directory entry's hot spot (bytes 4 to 7) in front, the layout
        // HotSpot reads.
        if (!IsIconGroup()) image.Data = {e[4], e[5], e[6], e[7]};
        image.Data.insert(image.Data.end(), Bytes.begin() + offset, Bytes.begin() + offset + size);
        images.push_back(std::move(image));
    }
    // Second pass: each image is added under a free number. Its entry is filled from the image's
    // own header, skipping a cursor's 4-byte prefix, rather than from the file directory, except
    // for the colour and reserved bytes.
    std::vector<TGroupEntry> entries;
    for (const TImage& image : images) {
        const Word number = Module()->GetUniqueResourceName(ImageClass());
        const Byte* header = image.Data.data() + (IsIconGroup() ? 0 : 4);
        TGroupEntry g;
        g.Width = Word(U32(header + 4));
        g.Height = Word(U32(header + 8) / 2);
        g.Colors = image.Entry[2];
        g.Reserved = image.Entry[3];
        g.Planes = Word(U16(header + 12));
        g.BitCount = Word(U16(header + 14));
        g.Size = Cardinal(image.Data.size());
        g.Id = number;
        Module()->AddResource(ImageClass().Create(Module(), TResourceId::Of(ImageClass().TypeId), image.Data,
                                                  TResourceId::Of(number)));
        entries.push_back(g);
    }
    // The group's data is replaced with entries for the imported images only.
    SetEntries(entries, "import");
}

// Exports the named icon group as an .ico file in memory and loads that into Icon. A missing
// module or group raises EResourceError.
void LoadIconGroupResource(TResourceModule* Module, const AnsiString& ResourceName, TIcon* Icon) {
    auto* group = Module ? dynamic_cast<TIconGroupResource*>(
                               Module->FindResource(TIconGroupResource::StaticClass(), ResourceName))
                         : nullptr;
    if (group == nullptr) throw EResourceError("Icon resource \"" + ResourceName + "\" not found");
    TMemoryStream stream;
    group->ExportToStream(&stream);
    stream.SetPosition(0);
    Icon->LoadFromStream(&stream);
}
