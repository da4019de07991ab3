#pragma once

#include "Palette.h"

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>

// Palette-index pictures that paint programs open with their true colours and
// that give their indices back exactly: 8-bit indexed images whose colour
// table is the palette. An index survives such a round trip even where two
// palette entries share one colour, which no closest-colour search can do.

// The palette as a colour table: 256 opaque colours, entry i from palette entry i.
QList<QRgb> PaletteColorTable(const TPalette &Palette);

// A Width x Height Format_Indexed8 image with the palette as its colour
// table, every pixel index 0.
QImage MakeIndexedImage(int Width, int Height, const TPalette &Palette);

// Copies a Side x Side block of indices (rows top to bottom) into Image, an
// indexed image made above, with its top-left corner at (X, Y).
void PutIndices(QImage &Image, int X, int Y, int Side, const std::uint8_t *Indices);

// True when Picture is an 8-bit indexed picture whose colour table is the
// palette: each entry has the colour of the palette entry of the same index,
// alpha aside. A shorter table of the palette's first entries counts too, as
// long as no pixel uses an index beyond it.
bool HasPaletteColorTable(const QImage &Picture, const TPalette &Palette);

// Copies the Side x Side block of indices at (X, Y) of an indexed Picture
// into Indices, rows top to bottom. The block must lie inside the picture.
void TakeIndices(const QImage &Picture, int X, int Y, int Side, std::uint8_t *Indices);

// Writes an indexed image as an 8-bit palette PNG to Path, whole or not at
// all, through the writer every picture goes through (WritePngFile); an
// existing Path that is not a regular file is refused, and so is a read-only
// folder.
bool WriteIndexedPng(const QImage &Image, const QString &Path, QString *ErrorString = nullptr);
