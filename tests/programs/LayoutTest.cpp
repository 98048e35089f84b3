// Every window and dialog the program registers, opened on a herd with
// feeds of long names and a type ration, on a 1366 x 768 screen: no label,
// button, group title, grid title or cell text is wider than its room, no
// control lies outside its parent or on another, and no window is larger
// than the screen. With QUELMIRA_SCREENSHOTS set to a folder the windows are
// saved there as pictures.
#include "../app/shell/ShellTestEnv.h"
#include "ProgramParts.h"

#include "Qlmst/AddQlmst.h"
#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/EditorDialog.h"
#include "Qlmst/QlmstEdit.h"
#include "Qlmst/QlmstForm.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/FstInst.h"
#include "app/shell/MainWindow.h"
#include "app/shell/NorForDataShell.h"
#include "app/shell/ShellHooks.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/ScriptedMessages.h"
#include "programs/InstallParts.h"
#include "registers/AddFeedStuffDlg.h"
#include "registers/FsgEdit.h"
#include "synchronize/SynchronizeDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTableView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both the limit LayoutCheck measures against, set through ScreenParts, and the base for the
// frame's own geometry, which is this size less the frame allowances.
const QRect kScreen(0, 0, 1366, 768);
// Feeds with the longest names of the feed table among them.
const QStringList kFeeds = {u"1-20"_s, u"14-5"_s, u"1-9"_s, u"14-12"_s, u"4-1"_s, u"13-1"_s, u"10-1"_s, u"1-26"_s};

// The program's parts on a screen of 1366 x 768.
struct ScreenParts : ProgramParts {
    // FilledHerd declares its ScreenParts before the frame, so this area is already set when the
    // frame is constructed.
    ScreenParts() { platform::ui::SetScreenArea(kScreen); }
    // An empty rectangle is passed so that the 1366 x 768 area does not stay set for tests that
    // run later in the same process.
    ~ScreenParts() { platform::ui::SetScreenArea({}); }
};

// Removes the mnemonic mark, which takes no width on screen. An ampersand followed by another is
// kept and the second one removed, so "&Ny" becomes "Ny" and "A && B" becomes "A & B".
QString plain(QString text) { return text.remove(QRegularExpression(u"&(?!&)"_s)); }

QString nameOf(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += u" "_s + w->objectName();
    return name;
}

// The controls whose rooms are checked against each other.
bool isControl(const QWidget *w)
{
    // Plain QWidget panels and splitters are not in the list: walk() goes through them, but their
    // own position is not compared with anything. Group boxes and tab widgets are both compared
    // and looked into.
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QGroupBox *>(w)
           || qobject_cast<const QTabWidget *>(w) || qobject_cast<const QTabBar *>(w);
}

// Controls that place their own insides; those are not looked into.
bool isClosed(const QWidget *w)
{
    // Must come before the next test, because QScrollArea is itself a QAbstractScrollArea. walk()
    // goes straight to the content of a scroll area that has one, so this answer only counts for
    // an empty scroll area.
    if (qobject_cast<const QScrollArea *>(w))
        return false;
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractButton *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QLabel *>(w);
}

// Measures one window as it stands and collects a line of text for each fault. It reads the
// current geometry, so the callers show the window and let its events run first. Faults() adds to
// the same list on each call, so every check is made on a new object.
class LayoutCheck {
public:
    explicit LayoutCheck(QWidget *window) : window_(window) {}

    QStringList Faults()
    {
        // A window exactly as large as the room passes. The least size is put in the message to
        // tell a window that cannot shrink from one that was merely opened too large.
        const QSize room = platform::ui::RoomFor(window_);
        if (window_->width() > room.width() || window_->height() > room.height())
            fault(window_, u"is %1 x %2 (least %5 x %6), larger than the room %3 x %4"_s.arg(window_->width())
                                .arg(window_->height())
                                .arg(room.width())
                                .arg(room.height())
                                .arg(window_->minimumSizeHint().width())
                                .arg(window_->minimumSizeHint().height()));
        walk(window_);
        return faults_;
    }

private:
    void fault(const QWidget *w, const QString &what)
    {
        faults_ << window_->windowTitle() + u": "_s + nameOf(w) + u" "_s + what;
    }

    // Recursive: handles the direct children of one parent and then goes into each child that is
    // open to inspection. Geometry is relative to the parent, so only siblings are compared with
    // each other; controls under different parents are not.
    void walk(QWidget *parent)
    {
        QList<QWidget *> controls;
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // The null test comes first, since children() also returns layouts and other objects
            // that are not widgets. isVisibleTo() leaves out tab pages that are not in front, so
            // the texts on those are not measured. The "qt_" names are those Qt gives to its own
            // inner widgets.
            if (!w || w->isWindow() || !w->isVisibleTo(window_) || w->objectName().startsWith(u"qt_"_s))
                continue;
            text(w);
            if (isControl(w)) {
                controls << w;
                // One pixel of overhang is allowed on each side. In a parent 100 wide a control at
                // x = 90 may be 11 wide, ending at pixel 100, but not 12.
                if (!QRect(QPoint(0, 0), parent->size()).adjusted(-1, -1, 1, 1).contains(w->geometry()))
                    fault(w, u"lies outside its parent %1 (%2,%3 %4x%5 in %6x%7)"_s.arg(nameOf(parent))
                                 .arg(w->x())
                                 .arg(w->y())
                                 .arg(w->width())
                                 .arg(w->height())
                                 .arg(parent->width())
                                 .arg(parent->height()));
            }
            // Content larger than the scroll area is no fault, so the content widget becomes the
            // parent its controls are measured in, and the viewport and scroll bars are passed by.
            if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget())
                walk(area->widget());
            else if (!isClosed(w))
                walk(w);
        }
        // Starting j after i compares each pair once and never a control with itself.
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j) {
                // Borders may overlap by up to two pixels: a shared strip of 2 x 20 passes, one of
                // 3 x 3 is a fault. A control drawn over a group box must therefore be its child,
                // as a sibling would count as lying on it.
                const QRect both = controls[i]->geometry() & controls[j]->geometry();
                if (both.width() > 2 && both.height() > 2)
                    fault(controls[i], u"lies on "_s + nameOf(controls[j]));
            }
    }

    // The order of the casts matters: check boxes and radio buttons are also QAbstractButtons and
    // would otherwise be measured by the rule for push buttons, which leaves out the indicator.
    void text(QWidget *w)
    {
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Only a label whose format is set to RichText is passed over; one left at automatic
            // detection is measured whatever it holds. The return skips the text test alone, and
            // walk() still checks the label's place.
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
                return;
            if (label->wordWrap()) {
                // A wrapped label can always be made narrower by growing taller, so its height at
                // the present width is what decides.
                if (label->heightForWidth(label->width()) > label->height() + 1)
                    fault(w, u"\"%1\" wraps taller than its room"_s.arg(label->text()));
            } else if (label->minimumSizeHint().width() > label->width() + 1
                       || label->minimumSizeHint().height() > label->height() + 2) {
                fault(w, u"\"%1\" needs %2 x %3, has %4 x %5"_s.arg(label->text())
                             .arg(label->minimumSizeHint().width())
                             .arg(label->minimumSizeHint().height())
                             .arg(label->width())
                             .arg(label->height()));
            }
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            auto *b = static_cast<QAbstractButton *>(w);
            // The size hint includes the indicator and its spacing, so it can be compared with the
            // whole width.
            if (!b->text().isEmpty() && b->sizeHint().width() > b->width() + 1)
                fault(w, u"\"%1\" needs %2, has %3"_s.arg(b->text()).arg(b->sizeHint().width()).arg(b->width()));
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Null for buttons that are not tool buttons. An icon-only tool button may carry a
            // text that is not drawn, so there is nothing to measure.
            auto *tool = qobject_cast<QToolButton *>(w);
            if (b->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                return;
            // Six pixels are added for the edges: a caption 50 wide needs 56, so a button of 55 is
            // a fault.
            const int needed = b->fontMetrics().horizontalAdvance(plain(b->text())) + 6;
            if (needed > b->width())
                fault(w, u"\"%1\" needs %2, has %3"_s.arg(b->text()).arg(needed).arg(b->width()));
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            const int needed = box->fontMetrics().horizontalAdvance(plain(box->title())) + 12;
            if (!box->title().isEmpty() && needed > box->width())
                fault(w, u"\"%1\" needs %2, has %3"_s.arg(box->title()).arg(needed).arg(box->width()));
        } else if (auto *grid = qobject_cast<platform::ds::DataGrid *>(w)) {
            gridTexts(grid);
        }
    }

    // Checks each shown column in three ways: no title word wider than the section, the wrapped
    // title no taller than its part of the header, and the first cells no wider than the column.
    // Grids without a GroupHeader or a model are left out.
    void gridTexts(platform::ds::DataGrid *grid)
    {
        auto *scrolling = qobject_cast<platform::ds::GroupHeader *>(grid->horizontalHeader());
        if (!scrolling || !grid->Model())
            return;
        // the frozen columns' titles are the frozen part's
        const auto *frozenPart = grid->findChild<QTableView *>(QString(), Qt::FindDirectChildrenOnly);
        // Null when the grid has no frozen part; every column is then measured on the scrolling
        // header.
        auto *frozen = frozenPart ? qobject_cast<platform::ds::GroupHeader *>(frozenPart->horizontalHeader()) : nullptr;
        // At most the first twelve rows are measured, however long the table is.
        const int rows = std::min(grid->Model()->rowCount(), 12);
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            auto *header = grid->IsFrozenColumn(c) && frozen ? frozen : scrolling;
            // A section without width would give a negative room and report every word of its
            // title.
            if (!grid->ColumnShown(c) || header->sectionSize(c) <= 0)
                continue;
            const QString title = grid->Model()->headerData(c, Qt::Horizontal).toString();
            const QFontMetrics tm(header->TitleFont(c));
            const int room = header->sectionSize(c) - 2 * platform::ds::GroupHeader::kTitlePadding;
            // Titles wrap only between words, so the longest word decides the least width. A title
            // of two words may be wider than the section as long as each word fits.
            for (const QString &word : title.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
                if (tm.horizontalAdvance(word) > room)
                    fault(grid, u"title \"%1\": \"%2\" wider than its section (%3)"_s.arg(title, word).arg(room));
            // The rectangle is far taller than any title, so the height returned is that of the
            // wrapped text. The width is held to at least 1 because the padding can exceed a very
            // narrow section.
            const int used = tm.boundingRect(QRect(0, 0, std::max(1, room), 10000), Qt::AlignLeft | Qt::TextWordWrap, title)
                                 .height();
            // With group titles above, a column's own title has only the part of the header below
            // the middle line.
            const int height = header->HasGroups() ? header->height() - header->MidY() : header->height();
            if (used > height)
                fault(grid, u"title \"%1\" needs %2 px, has %3"_s.arg(title).arg(used).arg(height));
            // a text no longer than the column's width in characters is whole
            const int chars = grid->Columns().value(c).Width;
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = grid->Model()->index(r, c);
                const QString cell = index.data().toString();
                // With a Width of 10 a text of 10 characters must fit, while one of 11 may be cut.
                // A Width of 0 sets no limit, so every text in that column must fit. Cells with a
                // check state are skipped, as they show a box.
                if (cell.isEmpty() || (chars > 0 && cell.size() > chars) || index.data(Qt::CheckStateRole).isValid())
                    continue;
                if (grid->fontMetrics().horizontalAdvance(cell) + 6 > grid->ColumnWidth(c))
                    fault(grid, u"cell \"%1\" of \"%2\" wider than its column (%3)"_s.arg(cell, title)
                                    .arg(grid->ColumnWidth(c)));
            }
        }
    }

    QWidget *window_;
    QStringList faults_;
};

QString joined(const QStringList &texts) { return texts.join(u"\n"_s); }

// The herd the windows are opened on.
class FilledHerd {
public:
    // Plays the first start of the program. The dialogs open inside FirstActivation(), so the
    // steps and the message answer must be queued beforehand, in the order the dialogs appear.
    FilledHerd()
    {
        frame.SplashMilliseconds = 0;
        frame.show();
        // a herd number of its own: the NorFor component keeps its herds beyond one test
        static int herds = 0;
        // The counter is static and raised before use: the first herd of the process is 8-401, the
        // next 8-402.
        const QString number = u"8-%1"_s.arg(400 + ++herds);
        // The static_casts in these two steps rely on the client dialog coming first and the herd
        // number dialog second.
        script.then([](QDialog &d) {
                  static_cast<shell::TKlientDlg &>(d).NewClick();
                  return Accept(d);
              })
            .then([number](QDialog &d) {
                auto &dlg = static_cast<shell::THerdNumberDlg &>(d);
                dlg.NumberEdit()->setText(number);
                dlg.NameEdit()->setText(u"Långängens lantbruk och mjölkproduktion"_s);
                return Accept(d);
            });
        messages.answer(platform::ui::mrYes);
        script.then([](QDialog &d) { return Reject(d); });   // no synchronisation now
        frame.FirstActivation();
        frame.setGeometry(0, 0, kScreen.width() - platform::ui::kFrameAllowanceWidth,
                          kScreen.height() - platform::ui::kFrameAllowanceHeight);
        messages.clear();
        // The feeds must be in the herd before the ration is made, because addRation() takes every
        // row of the herd's feed list into the alternative.
        addFeeds();
        addRation();
        messages.clear();
    }

    ~FilledHerd()
    {
        // "Avsluta": the windows close with the frame
        script.steps.clear();
        // The frame asks before it closes, so the yes has to be queued before close() is called.
        messages.answer(platform::ui::mrYes);
        frame.close();
    }

    // The next dialog of type D is worked by f; dialogs of other types that come
    // first (the feedstuff check's lists on leaving the feedstuff table) are closed.
    template <class D>
    void expect(std::function<int(D &)> f)
    {
        // The step must be able to queue itself again, so it holds a plain pointer to its own
        // function object. A shared pointer captured there would keep itself alive for ever; keep_
        // owns the object instead.
        auto step = std::make_shared<DialogScript::Step>();
        DialogScript::Step *self = step.get();
        *step = [this, f, self](QDialog &d) -> int {
            if (auto *dlg = dynamic_cast<D *>(&d))
                return f(*dlg);
            // Put at the front before the dialog is closed, so that the next dialog to open meets
            // this step again, ahead of anything queued later.
            script.steps.push_front(*self);
            return Reject(d);
        };
        keep_.push_back(step);
        script.then(*step);
    }

    void addFeeds()
    {
        // The herd's feed window is opened last, so that it is the active one when the add/remove
        // command runs.
        frame.RunCommand(TCmd::RegNorForFeed);
        frame.RunCommand(TCmd::RegHerdFeed);
        expect<registers::TSelectHerdFeedStuffDlg>([&](registers::TSelectHerdFeedStuffDlg &dlg) {
            for (const QString &id : kFeeds) {
                dlg.edtFindNumber->setText(id);
                // The change handler is called directly after the text is set, so each feed is
                // looked up before it is included.
                dlg.edtFindNumberChange();
                dlg.sbnIncludeClick();
            }
            return Accept(dlg);
        });
        frame.UpdateMenuItems();
        frame.RunCommand(TCmd::EditAddRemove);
        expect<TFstInstDlg>([&](TFstInstDlg &dlg) {
            // The record has to be in edit state before a field is set.
            dlg.Table().Edit();
            dlg.Table().FieldByName(u"PROREECM"_s).SetAsInteger(450);
            return Accept(dlg);
        });
        frame.RunCommand(TCmd::InstFst);
    }

    void addRation()
    {
        expect<TFstGrpEditDlg>([&](TFstGrpEditDlg &dlg) {
            // Called by hand to do what the first showing of the dialog otherwise runs from the
            // event loop; the grid's data set is used right after it.
            dlg.FirstActivation();
            TDataSet &herdList = *dlg.dbgHerdFeedStuff->GetDataSet();
            for (herdList.First(); !herdList.Eof(); herdList.Next())
                dlg.sbnInclude->click();
            // The dialog asking for the name opens during the click on OK, while this step is
            // still running, so its answer must be first in the queue by then.
            script.steps.push_front([](QDialog &d) { return Accept(d); });   // the name offered
            dlg.btnOk->click();
            return dlg.result();
        });
        frame.UpdateMenuItems();
        frame.RunCommand(TCmd::InstFstGrp);
        expect<qlmst::TQlmstEditDlg>([&](qlmst::TQlmstEditDlg &dlg) {
            // Queued before the click on "btnNew", since the name dialog opens and closes within
            // that click.
            script.then([](QDialog &n) {
                static_cast<qlmst::TAddQlmstDlg &>(n).NameEdit()->setText(u"Vinter med en lång benämning"_s);
                return Accept(n);
            });
            dlg.Button(u"btnNew"_s)->click();
            Choose(dlg.HeaderControl(u"IDFSTGRP"_s), 1);
            Choose(dlg.HeaderControl(u"KDRAS"_s), 2);
            dlg.Button(u"btnOK"_s)->click();
            return dlg.result();
        });
        frame.RunCommand(TCmd::InstQlmst);
        script.steps.clear();
    }

    // The members depend on this order: globals reads the folder and host name from env, and the
    // frame comes after the messages, script and parts that it meets while starting. Destruction
    // runs the other way, so the frame goes before them.
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    ScreenParts parts;
    TMainForm frame;

private:
    // Owns the steps made by expect(), whose queued copies point back to these objects; they must
    // stay until the script can no longer call them.
    std::vector<std::shared_ptr<DialogScript::Step>> keep_;
};

// Shows a dialog the way the frame's executor does and records its faults;
// the dialog is closed.
int checkDialog(QDialog &d, QStringList &faults, QStringList &seen)
{
    // Layouts and resizes post further events while they settle, so several rounds are run before
    // anything is measured.
    d.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The callers use the length of this list to see whether a dialog really was shown, so the
    // title is added for every dialog, with or without faults.
    seen << d.windowTitle();
    faults << LayoutCheck(&d).Faults();
    testsupport::SaveScreenshot(&d, u"layout-dialog-"_s + QString::fromLatin1(d.metaObject()->className()));
    return Reject(d);
}

} // namespace

// Goes through the data windows, the type-ration editor, the small frame size and lastly every
// registered dialog. Faults are gathered rather than asserted one by one, so a single run reports
// them all.
TEST(Layout, EveryWindowAndDialogFitsTheScreenWithItsTextsWhole)
{
    FilledHerd herd;
    QStringList faults;
    QStringList seen;
    // dialogs that run their own modal loop are checked and closed from it
    QTimer closer;
    closer.setInterval(50);
    // The timer also fires inside a dialog's own event loop, where the test function itself is
    // waiting. The lists are declared before the timer and so outlive this connection.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d->isVisible())
            checkDialog(*d, faults, seen);
    });
    closer.start();
    // the data windows, maximised in the frame
    const std::pair<TCmd, QString> windows[] = {
        {TCmd::FuncQlmst, wnd::Qlmst},   {TCmd::FuncUdFst, wnd::UdFst}, {TCmd::FuncEfk, wnd::Efk},
        {TCmd::FuncFodBdg, wnd::FodBdg}, {TCmd::FuncMedLakt, wnd::MedLakt}, {TCmd::RegHerdFeed, wnd::HerdFeed},
        {TCmd::RegMix, wnd::Mix},        {TCmd::RegNorForFeed, wnd::NorForFeed}};
    for (const auto &[command, name] : windows) {
        herd.script.steps.clear();
        // the lactation curves are made first ("Besättningens laktationskurvor", OK)
        herd.script.then([&](QDialog &d) {
            // The result of checkDialog is dropped here and the step gives its own answer, because
            // the lactation window needs its first dialog accepted before it opens.
            checkDialog(d, faults, seen);
            return command == TCmd::FuncMedLakt ? Accept(d) : Reject(d);
        });
        herd.frame.UpdateMenuItems();
        herd.frame.RunCommand(command);
        // The step refers to this round's variables, so one that was not used must be gone before
        // the round ends.
        herd.script.steps.clear();
        TShellChild *child = herd.frame.FindChild(name);
        if (!child) {
            faults << name + u" did not open"_s;
            continue;
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        seen << name;
        faults << LayoutCheck(child).Faults();
        testsupport::SaveScreenshot(&herd.frame, u"layout-window-"_s + name);
    }
    // every registered dialog, with the type-ration window active
    herd.frame.RunCommand(TCmd::FuncQlmst);
    // the type-ration editor opened once more by "Ny" of the toolbar
    herd.script.steps.clear();
    // A command may open dialogs one after another, so up to three are answered; steps left over
    // are cleared afterwards.
    for (int i = 0; i < 3; ++i)
        herd.script.then([&](QDialog &d) { return checkDialog(d, faults, seen); });
    herd.frame.UpdateMenuItems();
    herd.frame.Button(TBtn::NewBtn)->trigger();
    herd.script.steps.clear();
    // the frame's default size: the window and the frame's tab strip each in their own place
    herd.frame.setGeometry(0, 0, 800, 600);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    faults << LayoutCheck(herd.frame.centralWidget()).Faults();
    // Needs the type-ration window to be open still, which the FuncQlmst command above sees to.
    faults << LayoutCheck(herd.frame.FindChild(wnd::Qlmst)).Faults();
    testsupport::SaveScreenshot(&herd.frame, u"layout-window-TQlmstForm-800x600"_s);
    herd.frame.setGeometry(0, 0, kScreen.width() - platform::ui::kFrameAllowanceWidth,
                           kScreen.height() - platform::ui::kFrameAllowanceHeight);
    for (const QString &name : RegisteredWindows()) {
        // Registered names that have no dialog runner are passed over here; they are not counted
        // as faults.
        TDialogRunner run = DialogRunner(name);
        if (!run)
            continue;
        herd.script.steps.clear();
        for (int i = 0; i < 3; ++i)
            herd.script.then([&](QDialog &d) { return checkDialog(d, faults, seen); });
        // a dialog that could not be shown is a fault, never skipped unseen
        const qsizetype shown = seen.size();
        QVariantMap io;
        try {
            // Returning normally is not enough: if no step or timer added a title to seen, the
            // dialog never appeared and is reported. An exception is reported too, and the loop
            // goes on with the next name.
            run(herd.frame, io);
            if (seen.size() == shown)
                faults << name + u" was not checked"_s;
        } catch (...) {
            faults << name + u" could not be shown: "_s + ExceptionText(std::current_exception());
        }
        herd.script.steps.clear();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << joined(faults).toStdString();
    // Guards against passing with hardly anything opened, since an empty run would have no faults
    // either. The eight data windows count along with the dialogs, and a title shown twice counts
    // twice.
    EXPECT_GE(seen.size(), 20) << joined(seen).toStdString();
}

TEST(Layout, AStoredRationLayoutThatDoesNotFitGivesWayToTheDefault)
{
    FilledHerd herd;
    // The three stored splitter positions, and whether the upper pane is expected to come out at
    // the stored height of 250.
    struct Case {
        int splitV, splitH, splitHL;
        bool kept;
    };
    // a grid squeezed into a strip, panes from a larger screen, and one that fits
    const Case cases[] = {{60, 0, 0, false}, {2000, 0, 0, false}, {250, 1500, 0, true}, {250, 0, 1400, true},
                          {250, 260, 150, true}};
    for (const Case &c : cases) {
        // Written before the window is opened, since each round tests what a newly opened window
        // makes of the stored values.
        herd.env.HerdScalar(u"UPDATE rv_besvar SET TYPSPLITV = ?, TYPSPLITH = ?, TYPSPLITHL = ?"_s,
                            {c.splitV, c.splitH, c.splitHL});
        herd.frame.UpdateMenuItems();
        herd.frame.RunCommand(TCmd::FuncQlmst);
        auto *window = qobject_cast<qlmst::TQlmstForm *>(herd.frame.FindChild(wnd::Qlmst));
        ASSERT_TRUE(window);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // The splitter is reached from the grid through the panel it lies in. If that nesting
        // changes the cast gives null and the test stops at the next line.
        auto *vertical = qobject_cast<QSplitter *>(window->FeedGrid()->parentWidget()->parentWidget());
        ASSERT_TRUE(vertical);
        const QList<int> down = vertical->sizes();
        const int least = platform::ui::DesignedHeight(vertical, qlmst::kLeastRationPane);
        // value() gives 0 for a pane that does not exist, so a missing pane fails here instead of
        // reading past the list.
        EXPECT_GE(down.value(0), least) << c.splitV;
        EXPECT_GE(down.value(1), least) << c.splitV;
        // a stored height that fits is kept; the grid panel is never squeezed sideways
        EXPECT_EQ(down.value(0) == 250, c.kept) << c.splitV << " " << c.splitH << " " << c.splitHL;
        auto *across = window->findChild<QSplitter *>(u"splHorizontal"_s);
        ASSERT_TRUE(across);
        // The third pane is the one that positions such as 1500 or 1400 would squeeze out of a
        // window on this screen.
        EXPECT_GE(across->sizes().value(2), least) << c.splitH << " " << c.splitHL;
        EXPECT_TRUE(LayoutCheck(window).Faults().isEmpty()) << joined(LayoutCheck(window).Faults()).toStdString();
        // Closed so that the next case opens a new window instead of finding this one with its
        // splitters already placed.
        herd.frame.CloseChild(window);
        QApplication::processEvents();
    }
}
