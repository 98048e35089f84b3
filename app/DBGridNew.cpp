/*
 * Adds click notification, a choice of scroll bars and drag start to the shared data grid. Keys
 * come through keyPressEvent and the viewport's mouse events through eventFilter; in both, the
 * base class acts first, so OnClick sees the grid after the base handling. The press flag and
 * position, kept between mouse events, decide when a move becomes a drag.
 */
#include "app/DBGridNew.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

TDBGridNew::TDBGridNew(QWidget *parent) : platform::ds::DataGrid(parent)
{
    SetFillLastColumn(true);
    SetScrollBars(TScrollStyle::None);
}

void TDBGridNew::SetScrollBars(TScrollStyle s)
{
    scrollBars_ = s;
    const bool h = s == TScrollStyle::Horizontal || s == TScrollStyle::Both;
    const bool v = s == TScrollStyle::Vertical || s == TScrollStyle::Both;
    // A chosen bar is still shown only when the content overflows; one not chosen stays hidden
    // even then.
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TDBGridNew::keyPressEvent(QKeyEvent *e)
{
    platform::ds::DataGrid::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Fires for these keys even when the current row did not move, as with Up on the first
        // row.
        if (OnClick)
            platform::ds::GuardDataAction([this] { OnClick(*this); });
        break;
    default:
        break;
    }
}

bool TDBGridNew::eventFilter(QObject *watched, QEvent *event)
{
    const bool handled = platform::ds::DataGrid::eventFilter(watched, event);
    if (watched != viewport())
        return handled;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        pressed_ = me->button() == Qt::LeftButton;
        pressPos_ = me->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both axes: with a start distance of 10, a move of 6 right and
        // 4 down starts the drag.
        if (DragEnabled && pressed_ && (me->buttons() & Qt::LeftButton)
            && (me->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before exec, which returns only when the drag has ended, so later moves need
            // a new press to start another.
            pressed_ = false;
            auto *drag = new QDrag(this);
            auto *mime = platform::ds::NewDragMimeData(this);
            mime->setData(DragMimeType(), objectName().toUtf8());
            drag->setMimeData(mime);
            drag->exec(Qt::CopyAction | Qt::MoveAction);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        if (OnClick)
            platform::ds::GuardDataAction([this] { OnClick(*this); });
        break;
    default:
        break;
    }
    return handled;
}
