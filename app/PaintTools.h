#pragma once

#include "Palette.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class QAction;
class QButtonGroup;
class QLabel;
class QToolButton;

enum class TPaintTool { Pencil, Fill, Pick };

// What the painting tools paint with: the tool and the two palette entries,
// primary for the left button and secondary for the right. Shared by the
// Tiled Preview, which paints and picks, and the Palette window, which
// chooses. Nothing is remembered: Pencil, 0 and 255 at every start.
class TPaintBrush final : public QObject {
    Q_OBJECT
public:
    explicit TPaintBrush(QObject *Parent = nullptr);

    TPaintTool tool() const { return FTool; }
    void setTool(TPaintTool Tool);
    int primary() const { return FPrimary; }
    int secondary() const { return FSecondary; }
    void setPrimary(int Entry);
    void setSecondary(int Entry);
    void swapEntries();

    // The entry a button paints with: the primary for the left, the secondary
    // for the right, -1 for any other.
    int entryFor(Qt::MouseButton Button) const;
    // Makes Entry the one that Button paints with.
    void setEntryFor(Qt::MouseButton Button, int Entry);

    // "120 (128, 116, 96)"
    static QString EntryText(const TPalette &Palette, int Entry);

    // The tools' keys: B, G and I choose Pencil, Fill and Pick, X swaps the
    // entries. A window that adds them hears them whenever it is active.
    const QList<QAction *> &keys() const { return FKeys; }
    // Whether Key is one of keys(), which a field must leave to them.
    bool isKey(const QKeySequence &Key) const;

signals:
    void changed();

private:
    TPaintTool FTool = TPaintTool::Pencil;
    int FPrimary = 0;
    int FSecondary = 255;
    QList<QAction *> FKeys;
};

// The Tiled Preview's row of painting tools: Pencil (B), Fill (G) and Pick
// (I), the two entries as swatches with their index and colour, and the
// button that swaps them (X).
class TPaintToolRow final : public QWidget {
    Q_OBJECT
public:
    TPaintToolRow(TPaintBrush *Brush, QWidget *Parent = nullptr);

    // The palette the swatches show their entries in.
    void setGamePalette(const TPalette &Palette);

    QString primaryText() const;
    QString secondaryText() const;

private:
    void Show();

    TPaintBrush *FBrush;
    TPalette FPalette{};
    QButtonGroup *FTools;
    QLabel *FPrimarySwatch;
    QLabel *FPrimary;
    QLabel *FSecondarySwatch;
    QLabel *FSecondary;
};
