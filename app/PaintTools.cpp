/*
 * Holds the painting state and shows it in the Tiled Preview's tool row. TPaintBrush keeps the
 * tool and the primary and secondary palette entries. Its setters drop any call that would change
 * nothing or that names an entry out of range, and they emit changed() only after a real change.
 * TPaintToolRow is one view of a brush. Its buttons and the swap button write to the brush, and
 * every changed() redraws the whole row from the brush's state. Changes made by keys or by other
 * windows therefore show up here too.
 */
#include "PaintTools.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Each swatch is a square of this many pixels, filled with its entry's colour.
constexpr int SwatchSide = 16;

// Checkable so the exclusive group can hold one tool down. With no focus policy, a click leaves
// keyboard focus where it was.
QToolButton *MakeToolButton(const QString &Text, const QString &Name, const QString &Tip)
{
    auto *Button = new QToolButton;
    Button->setText(Text);
    Button->setObjectName(Name);
    Button->setCheckable(true);
    Button->setToolTip(Tip);
    Button->setFocusPolicy(Qt::NoFocus);
    return Button;
}

} // namespace

TPaintBrush::TPaintBrush(QObject *Parent)
    : QObject(Parent)
{
    // The actions belong to the brush but are added to no widget here. Their shortcuts work only
    // in a window that adds them through keys().
    const auto AddKey = [this](const char *Name, Qt::Key Key, auto Command) {
        auto *Action = new QAction(this);
        Action->setObjectName(QString::fromLatin1(Name));
        Action->setShortcut(QKeySequence(Key));
        connect(Action, &QAction::triggered, this, Command);
        FKeys.append(Action);
    };
    AddKey("aPencil", Qt::Key_B, [this] { setTool(TPaintTool::Pencil); });
    AddKey("aFill", Qt::Key_G, [this] { setTool(TPaintTool::Fill); });
    AddKey("aPick", Qt::Key_I, [this] { setTool(TPaintTool::Pick); });
    AddKey("aSwapEntries", Qt::Key_X, [this] { swapEntries(); });
}

bool TPaintBrush::isKey(const QKeySequence &Key) const
{
    // Each action has exactly one shortcut, so a plain equality test is enough;
    // QKeySequence(Qt::Key_G) matches aFill.
    return std::ranges::any_of(FKeys, [&Key](const QAction *Action) { return Action->shortcut() == Key; });
}

void TPaintBrush::setTool(TPaintTool Tool)
{
    // A repeated choice sends no signal, so listeners do not redraw for nothing.
    if (Tool == FTool)
        return;
    FTool = Tool;
    emit changed();
}

void TPaintBrush::setPrimary(int Entry)
{
    // Entries outside 0 to PaletteSize - 1 are ignored. For example, setPrimary(-1) leaves the
    // primary as it was and sends no signal.
    if (Entry < 0 || Entry >= PaletteSize || Entry == FPrimary)
        return;
    FPrimary = Entry;
    emit changed();
}

void TPaintBrush::setSecondary(int Entry)
{
    if (Entry < 0 || Entry >= PaletteSize || Entry == FSecondary)
        return;
    FSecondary = Entry;
    emit changed();
}

void TPaintBrush::swapEntries()
{
    // Swapping equal entries would change nothing, so no signal is sent.
    if (FPrimary == FSecondary)
        return;
    std::swap(FPrimary, FSecondary);
    emit changed();
}

// Only the left and right buttons paint. Callers must check for -1, which any other button gets.
int TPaintBrush::entryFor(Qt::MouseButton Button) const
{
    if (Button == Qt::LeftButton)
        return FPrimary;
    if (Button == Qt::RightButton)
        return FSecondary;
    return -1;
}

// Other buttons are ignored, matching entryFor.
void TPaintBrush::setEntryFor(Qt::MouseButton Button, int Entry)
{
    if (Button == Qt::LeftButton)
        setPrimary(Entry);
    else if (Button == Qt::RightButton)
        setSecondary(Entry);
}

QString TPaintBrush::EntryText(const TPalette &Palette, int Entry)
{
    // An out-of-range entry gives an empty string, and the palette is read only after this check.
    // Entry 5 with the colour 10, 20, 30 reads "5 (10, 20, 30)".
    if (Entry < 0 || Entry >= PaletteSize)
        return {};
    const auto At = static_cast<std::size_t>(Entry);
    return u"%1 (%2, %3, %4)"_s.arg(Entry).arg(Palette.Red[At]).arg(Palette.Green[At]).arg(Palette.Blue[At]);
}

TPaintToolRow::TPaintToolRow(TPaintBrush *Brush, QWidget *Parent)
    : QWidget(Parent)
    , FBrush(Brush)
{
    setObjectName(u"plPaintTools"_s);
    ResetPalette(FPalette);

    // The button ids are the tool enum's values, so idClicked and button() convert between tools
    // and buttons directly.
    FTools = new QButtonGroup(this);
    FTools->setExclusive(true);
    QToolButton *Pencil = MakeToolButton(tr("Pencil"), u"btPencil"_s, tr("Pencil (B): sets pixels"));
    QToolButton *Fill = MakeToolButton(tr("Fill"), u"btFill"_s, tr("Fill (G): fills a region"));
    QToolButton *Pick = MakeToolButton(tr("Pick"), u"btPick"_s,
                                       tr("Pick (I): takes the entry under the pointer; Ctrl+click does "
                                          "so with any tool"));
    FTools->addButton(Pencil, static_cast<int>(TPaintTool::Pencil));
    FTools->addButton(Fill, static_cast<int>(TPaintTool::Fill));
    FTools->addButton(Pick, static_cast<int>(TPaintTool::Pick));

    FPrimarySwatch = new QLabel;
    FPrimarySwatch->setObjectName(u"imgPrimary"_s);
    FPrimarySwatch->setToolTip(tr("Primary entry: the left button paints with it"));
    FPrimary = new QLabel;
    FPrimary->setObjectName(u"lbPrimary"_s);
    FSecondarySwatch = new QLabel;
    FSecondarySwatch->setObjectName(u"imgSecondary"_s);
    FSecondarySwatch->setToolTip(tr("Secondary entry: the right button paints with it"));
    FSecondary = new QLabel;
    FSecondary->setObjectName(u"lbSecondary"_s);
    // As wide as the widest entry's text: the row, and the window with it,
    // keep their width whichever entries are chosen.
    const int Widest = FPrimary->fontMetrics().horizontalAdvance(u"888 (888, 888, 888)"_s);
    FPrimary->setMinimumWidth(Widest);
    FSecondary->setMinimumWidth(Widest);
    auto *Swap = new QToolButton;
    Swap->setObjectName(u"btSwapEntries"_s);
    Swap->setText(u"⇄"_s);
    Swap->setToolTip(tr("Swap the primary and secondary entries (X)"));
    Swap->setFocusPolicy(Qt::NoFocus);

    auto *Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Pencil);
    Layout->addWidget(Fill);
    Layout->addWidget(Pick);
    Layout->addSpacing(12);
    Layout->addWidget(FPrimarySwatch);
    Layout->addWidget(FPrimary);
    Layout->addWidget(Swap);
    Layout->addWidget(FSecondarySwatch);
    Layout->addWidget(FSecondary);
    Layout->addStretch();

    // A click sets the tool on the brush. The brush's changed() then comes back through Show,
    // which checks the button.
    connect(FTools, &QButtonGroup::idClicked, this, [this](int Id) { FBrush->setTool(static_cast<TPaintTool>(Id)); });
    connect(Swap, &QToolButton::clicked, FBrush, &TPaintBrush::swapEntries);
    connect(FBrush, &TPaintBrush::changed, this, &TPaintToolRow::Show);
    // The first Show fills the swatches and text before the brush ever changes.
    Show();
}

void TPaintToolRow::setGamePalette(const TPalette &Palette)
{
    // An equal palette keeps the row as drawn.
    if (Palette == FPalette)
        return;
    FPalette = Palette;
    Show();
}

QString TPaintToolRow::primaryText() const
{
    return FPrimary->text();
}

QString TPaintToolRow::secondaryText() const
{
    return FSecondary->text();
}

void TPaintToolRow::Show()
{
    if (QAbstractButton *Tool = FTools->button(static_cast<int>(FBrush->tool())))
        Tool->setChecked(true);
    // The palette is indexed with no range check. This relies on the brush's setters, which reject
    // out-of-range entries.
    const auto ShowEntry = [this](QLabel *Swatch, QLabel *Text, int Entry) {
        const auto At = static_cast<std::size_t>(Entry);
        QPixmap Square(SwatchSide, SwatchSide);
        Square.fill(QColor(FPalette.Red[At], FPalette.Green[At], FPalette.Blue[At]));
        Swatch->setPixmap(Square);
        Text->setText(TPaintBrush::EntryText(FPalette, Entry));
    };
    ShowEntry(FPrimarySwatch, FPrimary, FBrush->primary());
    ShowEntry(FSecondarySwatch, FSecondary, FBrush->secondary());
}
