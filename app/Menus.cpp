// The window's menus: every item of every menu, in the order shown, is one
// entry of the table below. A command is added by writing its entry and its
// handler; nothing else looks up where an item goes.

#include "MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace {

// One item of a menu; an entry without a name is a separator.
struct TMenuItem {
    const char *Name = nullptr;
    QString Text{};
    QList<QKeySequence> Keys{};
    // What the item runs: a command, or for a checkable item what follows its check mark.
    void (TMain::*Command)() = nullptr;
    bool Checkable = false;
    void (TMain::*Toggled)(bool) = nullptr;
    // The member that keeps the item, for a window that changes it later.
    QAction *TMain::*Keep = nullptr;
    bool Enabled = true;
    // Made by the document, which gives the item its text as the history changes.
    QAction *(TFloorDocument::*MadeBy)(QObject *, const QString &) = nullptr;
};

struct TMenuList {
    const char *Name;
    QString Title;
    QList<TMenuItem> Items;
};

QKeySequence Key(QKeyCombination Combination)
{
    return QKeySequence(Combination);
}

} // namespace

void TMain::BuildMenus()
{
    const QList<TMenuList> Menus{
        {"mFile",
         tr("&File"),
         {
             // Another editor beside this one, for floors to move between files.
             {.Name = "mFileNewWindow",
              .Text = tr("New &Window"),
              .Keys = {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
              .Command = &TMain::mFileNewWindowClick},
             {},
             {.Name = "mFileOpen",
              .Text = tr("&Open..."),
              .Keys = {Key(Qt::CTRL | Qt::Key_O)},
              .Command = &TMain::mFileOpenClick},
             {.Name = "mFileSave",
              .Text = tr("&Save"),
              .Keys = {Key(Qt::CTRL | Qt::Key_S)},
              .Command = &TMain::mFileSaveClick},
             {.Name = "mFileSaveAs",
              .Text = tr("Save &As..."),
              .Keys = {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
              .Command = &TMain::mFileSaveAsClick},
             {},
             {.Name = "mFileExportPNG", .Text = tr("Export &PNG..."), .Command = &TMain::mFileExportPNGClick},
             {.Name = "mFileExportFolder", .Text = tr("Export &Folder..."), .Command = &TMain::mFileExportFolderClick},
             {.Name = "mFileImportFolder", .Text = tr("&Import Folder..."), .Command = &TMain::mFileImportFolderClick},
             {},
             {.Name = "mFileOpenPALFile", .Text = tr("Open PA&L File..."), .Command = &TMain::mFileOpenPALFileClick},
             {},
             {.Name = "mFileCompareWith", .Text = tr("Compare &With..."), .Command = &TMain::mFileCompareWithClick},
             // Only a document with a file of its own has something saved to compare with.
             {.Name = "mFileCompareWithSaved",
              .Text = tr("Compare With Sa&ved"),
              .Command = &TMain::mFileCompareWithSavedClick,
              .Keep = &TMain::mFileCompareWithSaved,
              .Enabled = false},
             {.Name = "mFileStopComparing",
              .Text = tr("Stop Co&mparing"),
              .Command = &TMain::mFileStopComparingClick,
              .Keep = &TMain::mFileStopComparing,
              .Enabled = false},
             {},
             {.Name = "mFileQuit",
              .Text = tr("&Quit"),
              .Keys = {Key(Qt::CTRL | Qt::Key_Q)},
              .Command = &TMain::mFileQuitClick},
         }},
        {"mEdit",
         tr("&Edit"),
         {
             // With a prefix of our own the items read "Undo Mirror (slot 12)",
             // and plain "Undo" when there is nothing to undo.
             {.Name = "mEditUndo",
              .Text = tr("&Undo"),
              .Keys = {Key(Qt::CTRL | Qt::Key_Z)},
              .MadeBy = &TFloorDocument::createUndoAction},
             // Both, everywhere: QKeySequence::Redo names only one of them on some systems.
             {.Name = "mEditRedo",
              .Text = tr("&Redo"),
              .Keys = {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Key(Qt::CTRL | Qt::Key_Y)},
              .MadeBy = &TFloorDocument::createRedoAction},
             {},
             {.Name = "mEditExternal",
              .Text = tr("Edit in E&xternal Program"),
              .Keys = {Key(Qt::CTRL | Qt::Key_E)},
              .Command = &TMain::mEditExternalClick},
             {.Name = "mEditStopExternal",
              .Text = tr("S&top External Editing"),
              .Command = &TMain::mEditStopExternalClick,
              .Keep = &TMain::mEditStopExternal,
              .Enabled = false},
             {},
             // Both off at every start: nothing is remembered between runs.
             {.Name = "mEditFitPictures",
              .Text = tr("&Fit Pictures to 64 × 64"),
              .Checkable = true,
              .Keep = &TMain::mEditFitPictures},
             {.Name = "mEditDitherPictures",
              .Text = tr("&Dither Pictures"),
              .Checkable = true,
              .Keep = &TMain::mEditDitherPictures},
             {},
             {.Name = "mEditRemapColours",
              .Text = tr("Re&map Colours…"),
              .Keys = {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
              .Command = &TMain::mEditRemapColoursClick},
             {},
             // Enabled by what the clipboard holds and whether a file is compared with.
             {.Name = "mEditPasteFloor",
              .Text = tr("Paste &Floor"),
              .Keys = {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
              .Command = &TMain::mEditPasteFloorClick,
              .Keep = &TMain::mEditPasteFloor,
              .Enabled = false},
             {.Name = "mEditTakeFromCompared",
              .Text = tr("&Take From Compared"),
              .Keys = {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
              .Command = &TMain::mEditTakeFromComparedClick,
              .Keep = &TMain::mEditTakeFromCompared,
              .Enabled = false},
         }},
        {"mView",
         tr("&View"),
         {
             {.Name = "mViewTiledPreview",
              .Text = tr("&Tiled Preview"),
              .Keys = {Key(Qt::CTRL | Qt::Key_T)},
              .Checkable = true,
              .Toggled = &TMain::mViewTiledPreviewClick,
              .Keep = &TMain::mViewTiledPreview},
             {.Name = "mViewPalette",
              .Text = tr("&Palette"),
              .Keys = {Key(Qt::CTRL | Qt::Key_L)},
              .Checkable = true,
              .Toggled = &TMain::mViewPaletteClick,
              .Keep = &TMain::mViewPalette},
             {.Name = "mViewFloorView",
              .Text = tr("&Floor View"),
              .Keys = {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
              .Checkable = true,
              .Toggled = &TMain::mViewFloorViewClick,
              .Keep = &TMain::mViewFloorView},
         }},
        {"mHelp",
         tr("&Help"),
         {
             {.Name = "mHelpAbout", .Text = tr("&About..."), .Command = &TMain::mHelpAboutClick},
         }},
    };

    auto *Bar = new QMenuBar(this);
    Bar->setObjectName(u"MainMenu1"_s);
    for (const TMenuList &List : Menus) {
        QMenu *Menu = Bar->addMenu(List.Title);
        Menu->setObjectName(QString::fromLatin1(List.Name));
        for (const TMenuItem &Item : List.Items) {
            if (!Item.Name) {
                Menu->addSeparator();
                continue;
            }
            QAction *Action = Item.MadeBy ? (FDocument->*Item.MadeBy)(this, Item.Text) : new QAction(Item.Text, this);
            Action->setObjectName(QString::fromLatin1(Item.Name));
            Action->setShortcuts(Item.Keys);
            // The document's own items follow its history from the start.
            if (!Item.Enabled)
                Action->setEnabled(false);
            if (Item.Command)
                connect(Action, &QAction::triggered, this, Item.Command);
            Action->setCheckable(Item.Checkable);
            if (Item.Toggled)
                connect(Action, &QAction::toggled, this, Item.Toggled);
            if (Item.Keep)
                this->*Item.Keep = Action;
            Menu->addAction(Action);
        }
    }
    setMenuBar(Bar);
}
