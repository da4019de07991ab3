#pragma once

#include "CompareMode.h"

#include <QObject>
#include <QPointer>

class QWidget;
class TCompareMarkLayer;

// The comparison drawn over the atlas view: the tiles of the slots that
// differ from the file compared with get a mark of their own, on a layer
// over the view (so the view itself is untouched), in the bottom-left
// corner, inside the selection frame's ring: the external-editing mark has
// the top-right one and the frame stays whole. Escape in the atlas ends the
// comparison.
class TCompareMarks final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCompareMarks)
public:
    TCompareMarks(TCompareMode &Compare, QWidget *AtlasView);
    ~TCompareMarks() override = default;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Follow();

    // The document manager's, which goes before the window's views do.
    QPointer<TCompareMode> FCompare;
    QWidget *FAtlasView;
    TCompareMarkLayer *FLayer;
};
