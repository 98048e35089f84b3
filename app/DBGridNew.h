#pragma once
// The program's data grid: the last column fills the grid's width, an
// OnClick event fires after keyboard navigation and after every mouse
// release, and a left press starts a drag of the grid when DragEnabled is set.
// It is created without scroll bars.

#include "platform/dataset/DataGrid.h"

#include <functional>

class TDBGridNew : public platform::ds::DataGrid {
    Q_OBJECT
public:
    enum class TScrollStyle { None, Horizontal, Vertical, Both };

    explicit TDBGridNew(QWidget *parent = nullptr);
    bool DragEnabled = false;
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    std::function<void(TDBGridNew &)> OnClick;
    // The MIME type of the drag a grid starts; its data is the grid's object name.
    static QString DragMimeType() { return QStringLiteral("application/x-quelmira-grid"); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TScrollStyle scrollBars_ = TScrollStyle::None;
    QPoint pressPos_;
    bool pressed_ = false;
};
