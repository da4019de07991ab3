#include "PngRows.h"

#include "PictureLimits.h"

#include <QList>
#include <QSysInfo>

#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORREL_NARROW_AVX2 1
#endif

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

// Everything libpng touches lives here, in plain members: a long jump out of
// libpng lands in a small function whose locals are all trivial, so no
// destructor is ever skipped.
struct TPngRows::TState {
    QIODevice *Device = nullptr;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    png_infop EndInfo = nullptr;
    bool ReadingEnd = false;
    bool Failed = false;
    bool ColoursOnly = false;
    int Width = 0;
    int Height = 0;
    QImage::Format Format = QImage::Format_Invalid;
    // The colour table: its size, then the entries set, in order; an entry
    // never set keeps what QImage::setColorCount gives it.
    int ColorCount = 0;
    QList<std::pair<int, QRgb>> Colors;
    bool CleanIndices = false;
    // Channels of a 16-bit row read as stored and narrowed here; 0 when
    // libpng gives the rows in their final form.
    int WideChannels = 0;
    std::vector<uchar> WideRow;
    // An interlaced picture comes in Passes passes over all its rows; the
    // pass and the row that ReadPassRow reads next, and a row for libpng to
    // write what is let go of.
    int Passes = 1;
    bool Interlaced = false;
    int Pass = 0;
    int NextY = 0;
    std::vector<uchar> Scratch;
    // libpng's warnings about this picture so far.
    qint64 Warnings = 0;
};

namespace {

constexpr bool LittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

extern "C" void ReadFromDevice(png_structp Png, png_bytep Data, size_t Length)
{
    auto *State = static_cast<TPngRows::TState *>(png_get_io_ptr(Png));
    QIODevice *Device = State->Device;
    // Some writers leave out the checksum of the closing chunk; Qt's reader
    // lets that pass, and so must this one for the same pictures.
    if (State->ReadingEnd && Length == 4 && !Device->isSequential() && Device->size() - Device->pos() < 4) {
        static constexpr unsigned char EndChecksum[4] = {0xae, 0x42, 0x60, 0x82};
        std::memcpy(Data, EndChecksum, 4);
        Device->seek(Device->size());
        return;
    }
    while (Length > 0) {
        const qint64 Got = Device->read(reinterpret_cast<char *>(Data), qint64(Length));
        if (Got <= 0)
            png_error(Png, "read error");
        Data += Got;
        Length -= size_t(Got);
    }
}

// libpng's own handlers print to stderr. Its words go through Qt's messages
// instead, as Qt's own PNG reader sends them: whoever runs the program decides
// whether they are shown (the batch tool adds the first to a failure's line,
// and prints them all when asked to be verbose).
extern "C" [[noreturn]] void PassOnError(png_structp Png, png_const_charp Message)
{
    qWarning("libpng error: %s", Message);
    png_longjmp(Png, 1);
}

// A damaged picture can warn of every chunk, millions of times: the first
// few words are passed on as they come, the rest only counted, for one
// message at the end, so that they cost next to nothing.
constexpr qint64 PassedOnWarnings = 8;

extern "C" void PassOnWarning(png_structp Png, png_const_charp Message)
{
    auto *State = static_cast<TPngRows::TState *>(png_get_error_ptr(Png));
    if (State == nullptr || ++State->Warnings <= PassedOnWarnings)
        qWarning("libpng warning: %s", Message);
}

// A 16-bit sample as 8 bits, the way Qt's conversion of its 16-bit images
// makes them: v / 257 to the nearest (never a half). Qt's images keep every
// channel as stored, whatever the alpha, so these are the colours a 16-bit
// picture has once Qt's image of it is converted to 8 bits a channel.
// Stored is the sample's two bytes as they lie in the file (big-endian),
// loaded as one. Worked in 16-bit arithmetic so that eight or sixteen
// samples go through at once in vector registers: with High and Low the
// sample's bytes, v / 257 = High + (Low - High) / 257, which rounds to
// (v - High - (Low >= 128) + 128) / 256, never above 65407.
inline uchar NarrowSample(quint16 Stored)
{
    const quint16 High = LittleEndian ? Stored & 0xff : Stored >> 8;
    const quint16 Low = LittleEndian ? Stored >> 8 : Stored & 0xff;
    const auto Value = quint16(High << 8 | Low);
    return uchar(quint16(Value - High - (Low >> 7) + 128) >> 8);
}

quint16 StoredSample(const uchar *At)
{
    quint16 Stored = 0;
    std::memcpy(&Stored, At, sizeof Stored);
    return Stored;
}

#if defined(VORREL_NARROW_AVX2)
// NarrowSample of sixteen samples at once, each in a 16-bit lane as loaded.
__attribute__((target("avx2"))) inline __m256i NarrowSixteen(__m256i Stored)
{
    const __m256i High = _mm256_and_si256(Stored, _mm256_set1_epi16(0xff));
    const __m256i Low = _mm256_srli_epi16(Stored, 8);
    const __m256i Value = _mm256_or_si256(_mm256_slli_epi16(Stored, 8), Low);
    const __m256i Sum = _mm256_add_epi16(_mm256_sub_epi16(_mm256_sub_epi16(Value, High), _mm256_srli_epi16(Low, 7)),
                                         _mm256_set1_epi16(128));
    return _mm256_srli_epi16(Sum, 8);
}

// The first whole blocks of 32 of Count samples narrowed with AVX2; returns how many.
__attribute__((target("avx2"))) std::size_t NarrowWithAvx2(const uchar *Wide, uchar *Line, std::size_t Count)
{
    constexpr std::size_t Block = 32;
    std::size_t i = 0;
    for (; i + Block <= Count; i += Block) {
        const __m256i First = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Wide + 2 * i));
        const __m256i Second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Wide + 2 * i + Block));
        // Packing works within each 128-bit half: the halves' quarters are put back in order.
        const __m256i Packed = _mm256_packus_epi16(NarrowSixteen(First), NarrowSixteen(Second));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(Line + i), _mm256_permute4x64_epi64(Packed, 0xd8));
    }
    return i;
}
#endif

#if defined(__SSE2__)
// NarrowSample of eight samples at once, each in a 16-bit lane as loaded.
inline __m128i NarrowEight(__m128i Stored)
{
    const __m128i High = _mm_and_si128(Stored, _mm_set1_epi16(0xff));
    const __m128i Low = _mm_srli_epi16(Stored, 8);
    const __m128i Value = _mm_or_si128(_mm_slli_epi16(Stored, 8), Low);
    const __m128i Sum = _mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(Value, High), _mm_srli_epi16(Low, 7)),
                                      _mm_set1_epi16(128));
    return _mm_srli_epi16(Sum, 8);
}
#endif

// A row of Width pixels of Channels 16-bit samples as 8-bit samples: all of
// them, or for grey with alpha the grey alone. For a large picture of little
// detail, inflating its data is quick and narrowing would be a good part of
// the work done sample by sample. On x86-64 sixteen samples (thirty-two
// where the processor has AVX2) are narrowed at once in vector registers,
// written out so that the cost does not depend on what a compiler makes of
// the loop; elsewhere blocks of a fixed size let the compiler do the same if
// it can.
void NarrowRow(const uchar *Wide, uchar *Line, int Width, int Channels)
{
    if (Channels == 2) {
        for (int x = 0; x < Width; ++x)
            Line[x] = NarrowSample(StoredSample(Wide + 4 * static_cast<std::size_t>(x)));
        return;
    }
    const std::size_t Count = static_cast<std::size_t>(Width) * Channels;
    constexpr std::size_t Block = 16;
    std::size_t i = 0;
#if defined(VORREL_NARROW_AVX2)
    static const bool HasAvx2 = __builtin_cpu_supports("avx2");
    if (HasAvx2)
        i = NarrowWithAvx2(Wide, Line, Count);
#endif
#if defined(__SSE2__)
    if constexpr (LittleEndian)
        for (; i + Block <= Count; i += Block) {
            const __m128i First = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Wide + 2 * i));
            const __m128i Second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Wide + 2 * i + Block));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Line + i),
                             _mm_packus_epi16(NarrowEight(First), NarrowEight(Second)));
        }
#endif
    for (; i + Block <= Count; i += Block) {
        quint16 Samples[Block];
        std::memcpy(Samples, Wide + 2 * i, sizeof Samples);
        uchar Narrowed[Block];
        for (std::size_t k = 0; k < Block; ++k)
            Narrowed[k] = NarrowSample(Samples[k]);
        std::memcpy(Line + i, Narrowed, Block);
    }
    for (; i < Count; ++i)
        Line[i] = NarrowSample(StoredSample(Wide + 2 * i));
}

// Bytes a row of Format takes, Width pixels wide, without padding.
qsizetype RowBytes(QImage::Format Format, int Width)
{
    const int Depth = QImage::toPixelFormat(Format).bitsPerPixel();
    return (qsizetype(Width) * Depth + 7) / 8;
}

// Sets up libpng's transformations so that its rows are those of the image
// Qt's reader would make, and says which format and colour table that image
// has. Returns false for a form Qt's reader handles in some other way.
bool ChooseForm(TPngRows::TState &S)
{
    png_structp Png = S.Png;
    png_infop Info = S.Info;
    const int BitDepth = png_get_bit_depth(Png, Info);
    const int ColorType = png_get_color_type(Png, Info);
    const bool HasTrns = png_get_valid(Png, Info, PNG_INFO_tRNS) != 0;
    png_bytep TransAlpha = nullptr;
    png_color_16p TransColor = nullptr;
    int TransCount = 0;
    S.Passes = png_set_interlace_handling(Png);

    if (S.ColoursOnly && BitDepth == 16 && !(ColorType == PNG_COLOR_TYPE_RGB && HasTrns)) {
        // Rows as stored, narrowed to 8 bits by ReadRow: see NarrowRow. A
        // transparent grey is not expanded, and alpha beside grey is
        // dropped: neither changes a colour.
        png_read_update_info(Png, Info);
        S.WideChannels = png_get_channels(Png, Info);
        switch (S.WideChannels) {
        case 1:
        case 2:
            S.Format = QImage::Format_Grayscale8;
            break;
        case 3:
            S.Format = QImage::Format_RGB888;
            break;
        default:
            S.Format = QImage::Format_RGBA8888;
            break;
        }
        return true;
    }

    if (ColorType == PNG_COLOR_TYPE_GRAY) {
        if (BitDepth == 1 && png_get_channels(Png, Info) == 1) {
            // Black on white: index 0 is white, as in a Mono image.
            png_set_invert_mono(Png);
            png_read_update_info(Png, Info);
            S.Format = QImage::Format_Mono;
            S.ColorCount = 2;
            S.Colors = {{0, qRgb(255, 255, 255)}, {1, qRgb(0, 0, 0)}};
            if (png_get_tRNS(Png, Info, &TransAlpha, &TransCount, &TransColor) && TransColor != nullptr) {
                if (TransColor->gray == 0)
                    S.Colors.append({1, qRgba(0, 0, 0, 0)});
                else if (TransColor->gray == 1)
                    S.Colors.append({0, qRgba(255, 255, 255, 0)});
            }
        } else if (BitDepth == 16 && png_get_channels(Png, Info) == 1 && !HasTrns) {
            S.Format = QImage::Format_Grayscale16;
            png_read_update_info(Png, Info);
            if (LittleEndian)
                png_set_swap(Png);
        } else if (BitDepth == 16) {
            png_set_expand(Png);
            png_set_gray_to_rgb(Png);
            S.Format = QImage::Format_RGBA64;
            png_read_update_info(Png, Info);
            if (LittleEndian)
                png_set_swap(Png);
        } else if (BitDepth == 8 && !HasTrns) {
            png_set_expand(Png);
            S.Format = QImage::Format_Grayscale8;
            png_read_update_info(Png, Info);
        } else {
            // Fewer than 8 bits, or a transparent grey: indices into a grey ramp.
            if (BitDepth < 8)
                png_set_packing(Png);
            const int Count = BitDepth < 8 ? 1 << BitDepth : 256;
            png_read_update_info(Png, Info);
            S.Format = QImage::Format_Indexed8;
            S.ColorCount = Count;
            for (int i = 0; i < Count; ++i) {
                const int Grey = i * 255 / (Count - 1);
                S.Colors.append({i, qRgba(Grey, Grey, Grey, 255)});
            }
            if (png_get_tRNS(Png, Info, &TransAlpha, &TransCount, &TransColor) && TransColor != nullptr
                && TransColor->gray < Count)
                S.Colors.append({int(TransColor->gray), 0});
        }
        return true;
    }

    png_colorp Palette = nullptr;
    int PaletteCount = 0;
    if (ColorType == PNG_COLOR_TYPE_PALETTE) {
        if (!png_get_PLTE(Png, Info, &Palette, &PaletteCount) || PaletteCount > 256)
            return false;
        if (BitDepth != 1)
            png_set_packing(Png);
        png_read_update_info(Png, Info);
        S.Format = png_get_bit_depth(Png, Info) == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
        png_get_PLTE(Png, Info, &Palette, &PaletteCount);
        S.ColorCount = S.Format == QImage::Format_Mono ? 2 : PaletteCount;
        int i = 0;
        if (png_get_tRNS(Png, Info, &TransAlpha, &TransCount, &TransColor) && TransAlpha != nullptr)
            for (; i < TransCount; ++i)
                S.Colors.append({i, qRgba(Palette[i].red, Palette[i].green, Palette[i].blue, TransAlpha[i])});
        for (; i < PaletteCount; ++i)
            S.Colors.append({i, qRgba(Palette[i].red, Palette[i].green, Palette[i].blue, 255)});
        S.CleanIndices = S.Format == QImage::Format_Indexed8;
        return true;
    }

    const bool HasAlpha = (ColorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (S.ColoursOnly && BitDepth == 8 && !HasTrns
        && (ColorType == PNG_COLOR_TYPE_RGB || ColorType == PNG_COLOR_TYPE_RGB_ALPHA)) {
        // Qt's RGB32 and ARGB32 (never premultiplied here) hold these bytes'
        // colours exactly, only in another order.
        S.Format = HasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        png_read_update_info(Png, Info);
        return true;
    }
    if (BitDepth == 16) {
        S.Format = QImage::Format_RGBA64;
        if (!HasAlpha && !HasTrns) {
            png_set_filler(Png, 0xffff, PNG_FILLER_AFTER);
            S.Format = QImage::Format_RGBX64;
        }
        if ((ColorType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(Png);
        png_read_update_info(Png, Info);
        if (LittleEndian)
            png_set_swap(Png);
        return true;
    }

    // Eight bits a channel: 32-bit pixels, in the byte order of QRgb.
    png_set_expand(Png);
    if (ColorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(Png);
    S.Format = QImage::Format_ARGB32;
    if (!HasAlpha && !HasTrns) {
        png_set_filler(Png, 0xff, LittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        S.Format = QImage::Format_RGB32;
    }
    if (!LittleEndian)
        png_set_swap_alpha(Png);
    else
        png_set_bgr(Png);
    png_read_update_info(Png, Info);
    return true;
}

// The libpng calls, each behind its own landing place for libpng's long jump.
// Their locals are trivial, as a long jump requires.

bool CreateAndReadInfo(TPngRows::TState &S)
{
    S.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &S, PassOnError, PassOnWarning);
    if (S.Png == nullptr)
        return false;
    S.Info = png_create_info_struct(S.Png);
    S.EndInfo = png_create_info_struct(S.Png);
    if (S.Info == nullptr || S.EndInfo == nullptr)
        return false;
    if (setjmp(png_jmpbuf(S.Png)))
        return false;
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // Streams whose window size is set too small read as they do in Qt.
    png_set_option(S.Png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    png_set_read_fn(S.Png, &S, ReadFromDevice);
    png_read_info(S.Png, S.Info);
    return true;
}

// Unsupported leaves the picture to Qt's reader.
TPngRows::TOpened SetUpRows(TPngRows::TState &S)
{
    if (setjmp(png_jmpbuf(S.Png)))
        return TPngRows::TOpened::Damaged;
    S.Interlaced = png_get_interlace_type(S.Png, S.Info) != PNG_INTERLACE_NONE;
    const png_uint_32 Width = png_get_image_width(S.Png, S.Info);
    const png_uint_32 Height = png_get_image_height(S.Png, S.Info);
    // Beyond the largest picture is for Qt's reader to refuse, before any
    // row buffer is set aside.
    if (Width > png_uint_32(LargestPictureSide) || Height > png_uint_32(LargestPictureSide))
        return TPngRows::TOpened::Unsupported;
    S.Width = int(Width);
    S.Height = int(Height);
    if (!IsWithinPictureBound(QSize(S.Width, S.Height)) || !ChooseForm(S))
        return TPngRows::TOpened::Unsupported;
    if (S.Interlaced)
        S.Scratch.resize(png_get_rowbytes(S.Png, S.Info));
    if (S.WideChannels > 0) {
        S.WideRow.resize(size_t(S.Width) * size_t(S.WideChannels) * 2);
        return png_get_rowbytes(S.Png, S.Info) == S.WideRow.size() ? TPngRows::TOpened::Ready
                                                                   : TPngRows::TOpened::Unsupported;
    }
    // A form whose rows would not fill the image's rows exactly (16-bit colour
    // with a transparent colour) is Qt's reader's to handle.
    return png_get_rowbytes(S.Png, S.Info) == size_t(RowBytes(S.Format, S.Width)) ? TPngRows::TOpened::Ready
                                                                                  : TPngRows::TOpened::Unsupported;
}

bool ReadOneRow(TPngRows::TState &S, uchar *Line)
{
    if (setjmp(png_jmpbuf(S.Png)))
        return false;
    png_read_row(S.Png, S.WideChannels > 0 ? S.WideRow.data() : Line, nullptr);
    return true;
}

// Every pass of an interlaced picture, its first Rows rows into the rows at
// Top, Stride bytes apart, the others into the scratch row. libpng writes
// only a pass's own pixels into a row, so those of the top rows add up pass
// by pass, as Qt's reader's whole picture does.
bool ReadAllPasses(TPngRows::TState &S, uchar *Top, qsizetype Stride, int Rows)
{
    if (setjmp(png_jmpbuf(S.Png)))
        return false;
    for (int Pass = 0; Pass < S.Passes; ++Pass)
        for (int y = 0; y < S.Height; ++y)
            png_read_row(S.Png, y < Rows ? Top + y * Stride : S.Scratch.data(), nullptr);
    return true;
}

bool ReadTheEnd(TPngRows::TState &S)
{
    if (setjmp(png_jmpbuf(S.Png)))
        return false;
    S.ReadingEnd = true;
    png_read_end(S.Png, S.EndInfo);
    return true;
}

} // namespace

TPngRows::TPngRows(QIODevice &Device)
    : FState(std::make_unique<TState>())
{
    FState->Device = &Device;
}

TPngRows::~TPngRows()
{
    if (FState->Png != nullptr)
        png_destroy_read_struct(&FState->Png, &FState->Info, &FState->EndInfo);
    if (FState->Warnings > PassedOnWarnings)
        qWarning("libpng warning: %lld more warnings not shown", FState->Warnings - PassedOnWarnings);
}

TPngRows::TOpened TPngRows::Open(TForm Form)
{
    FState->ColoursOnly = Form == TForm::Colours;
    if (!CreateAndReadInfo(*FState)) {
        FState->Failed = true;
        return TOpened::Damaged;
    }
    const TOpened Opened = SetUpRows(*FState);
    if (Opened == TOpened::Damaged)
        FState->Failed = true;
    return Opened;
}

QSize TPngRows::Size() const
{
    return {FState->Width, FState->Height};
}

QImage::Format TPngRows::Format() const
{
    return FState->Format;
}

QImage TPngRows::MakeStrip(int Rows) const
{
    QImage Strip(FState->Width, Rows, FState->Format);
    if (Strip.isNull())
        return Strip;
    if (FState->ColorCount > 0) {
        Strip.setColorCount(FState->ColorCount);
        // Entries the table has no room for (a palette longer than a 1-bit
        // picture uses) are dropped, as Qt's reader drops them.
        for (const auto &[Index, Color] : FState->Colors)
            if (Index < FState->ColorCount)
                Strip.setColor(Index, Color);
    }
    return Strip;
}

bool TPngRows::ReadRow(uchar *Line)
{
    if (FState->Failed)
        return false;
    if (!ReadOneRow(*FState, Line))
        FState->Failed = true;
    else if (FState->WideChannels > 0)
        NarrowRow(FState->WideRow.data(), Line, FState->Width, FState->WideChannels);
    return !FState->Failed;
}

bool TPngRows::Interlaced() const
{
    return FState->Interlaced;
}

bool TPngRows::ReadKeepingTop(QImage &Strip, int Rows)
{
    if (FState->Failed)
        return false;
    if (!FState->Interlaced) {
        for (int y = 0; y < Rows; ++y)
            if (!ReadRow(Strip.scanLine(y)))
                return false;
        return true;
    }
    if (!ReadAllPasses(*FState, Strip.bits(), Strip.bytesPerLine(), Rows))
        FState->Failed = true;
    return !FState->Failed;
}

bool TPngRows::ReadPassRow(uchar *Line, TPassRow &Row)
{
    TState &S = *FState;
    while (!S.Failed && S.Pass < S.Passes) {
        if (S.NextY >= S.Height) {
            ++S.Pass;
            S.NextY = 0;
            continue;
        }
        const int Y = S.NextY++;
        if (!S.Interlaced) {
            Row = {Y, 0, 1};
            return ReadRow(Line);
        }
        // libpng is given every row of every pass, and skips those that are
        // not in the pass (or that the pass has no pixel of) by itself.
        const bool InPass = PNG_ROW_IN_INTERLACE_PASS(Y, S.Pass) != 0
            && PNG_PASS_COLS(png_uint_32(S.Width), S.Pass) > 0;
        if (!ReadRow(InPass ? Line : S.Scratch.data()))
            return false;
        if (InPass) {
            Row = {Y, int(PNG_PASS_START_COL(S.Pass)), 1 << PNG_PASS_COL_SHIFT(S.Pass)};
            return true;
        }
    }
    return false;
}

bool TPngRows::ReadEnd()
{
    if (FState->Failed)
        return false;
    if (!ReadTheEnd(*FState))
        FState->Failed = true;
    return !FState->Failed;
}

int TPngRows::CleanIndices(QImage &Strip, int Rows) const
{
    if (!FState->CleanIndices)
        return -1;
    const int Count = FState->ColorCount;
    int Highest = -1;
    for (int y = 0; y < Rows; ++y) {
        uchar *Line = Strip.scanLine(y);
        for (int x = 0; x < FState->Width; ++x)
            if (Line[x] >= Count) {
                Highest = std::max(Highest, int(Line[x]));
                Line[x] = 0;
            }
    }
    return Highest;
}

int TPngRows::ColorCount() const
{
    return FState->ColorCount;
}
