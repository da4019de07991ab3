#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

#include <memory>

// A PNG decoded one row at a time with libpng, so that a caller who needs
// only the first rows stops there and one who averages the picture keeps a
// few rows, never the picture. Each row comes out exactly as Qt's own PNG
// reader would have put it in the image it returns: the same QImage format,
// the same colour table, the same bytes. Rows are read in order, top first;
// an interlaced PNG gives its rows in seven passes over the picture, each
// pass only some of their pixels, which ReadKeepingTop and ReadPassRow take
// as they come.
//
// libpng reports damage by a long jump; it never leaves this class, whose
// calls then return false, print nothing and leak nothing.
class TPngRows {
public:
    explicit TPngRows(QIODevice &Device);
    ~TPngRows();
    TPngRows(const TPngRows &) = delete;
    TPngRows &operator=(const TPngRows &) = delete;

    enum class TOpened {
        Ready,      // rows can be read
        Damaged,    // not a PNG, or its header is damaged
        Unsupported // a PNG whose rows cannot be read one by one in Qt's form,
                    // or one larger than the largest picture (PictureLimits.h)
    };
    // How the rows come out. As Qt: exactly as Qt's reader would have put
    // them in its image. Colours: the same, except that 8-bit grey, RGB and
    // RGBA pictures without a transparent colour keep their rows as stored
    // (Format_Grayscale8, Format_RGB888, Format_RGBA8888), which hold the very
    // colours Qt's image has and save rearranging every pixel; and 16-bit
    // pictures (but RGB with a transparent colour) come as 8-bit grey, RGB or
    // RGBA (grey without its alpha), in the colours Qt's conversion of its
    // image to 8 bits gives them: for a reader of the colours alone, such as
    // a fit.
    enum class TForm { AsQt, Colours };

    // Reads the header from the device's current position.
    TOpened Open(TForm Form = TForm::AsQt);

    QSize Size() const;
    QImage::Format Format() const;

    // A Width x Rows image in the picture's format, with its colour table,
    // its pixels not set: rows are decoded into its scan lines.
    QImage MakeStrip(int Rows) const;

    // Decodes the next row into Line, which has room for a scan line of a
    // strip. False when the data is damaged or runs out; no further row can
    // be read then.
    bool ReadRow(uchar *Line);

    // True for an interlaced PNG, whose rows come in passes: ReadRow is then
    // not for its caller, who reads with ReadKeepingTop or ReadPassRow.
    bool Interlaced() const;

    // Reads all rows, or for an interlaced picture all its passes, keeping the
    // first Rows in Strip (made by MakeStrip(Rows)) and letting the others go.
    // The rows of a picture that is not interlaced are read up to Rows only.
    bool ReadKeepingTop(QImage &Strip, int Rows);

    // Where the pixels of a row read by ReadPassRow lie: row Y, every Step-th
    // pixel from First; the row's other pixels are left as they were.
    struct TPassRow {
        int Y = 0;
        int First = 0;
        int Step = 1;
    };
    // Reads the next row of the current pass into Line (every row in turn,
    // First 0 and Step 1, when the picture is not interlaced). False at the
    // end of the last pass, or when the data is damaged (ReadEnd tells).
    bool ReadPassRow(uchar *Line, TPassRow &Row);

    // Reads the chunks after the last row, as Qt's reader does, so a picture
    // read whole is refused for the same damage after its pixels.
    bool ReadEnd();

    // Puts indices beyond the colour table to 0 in a strip's first Rows rows,
    // as Qt's reader does for a palette picture, and returns the highest such
    // index found, or -1 when every pixel was within the table. A caller that
    // is not to guess at what those pixels meant refuses the picture then.
    int CleanIndices(QImage &Strip, int Rows) const;

    // Entries in the colour table of a palette picture; 0 for the others.
    int ColorCount() const;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};
