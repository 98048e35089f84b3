#pragma once
// "Anteckningar": the herd's free-text notes, edited in place in the memo
// columns of the herd settings row RV_BESVAR: the general notes (page
// "Allmänt") and the cover-page notes of four kinds of report (page
// "Försättsblad", one tab each). Each text has its own font size column.
// Edits are posted when the window loses the focus, when the page, tab or
// size changes and when it closes. The frame opens one modeless instance; the
// print centre opens a modal one on the cover-page text of its report group.
// The window belongs to the herd whose database the herd connection had open
// when it was made: it writes into that database only, and a text it holds
// while the connection has another herd's open is kept, not written there.

#include "app/shell/ChildWindow.h"

#include <array>
#include <memory>

class QComboBox;
class QTabBar;
class QTabWidget;
class QToolButton;
class TGlobals;
namespace platform::sql {
class Connection;
}
namespace platform::ds {
class DataSource;
class DBMemo;
class SqlTable;
}

class TMemoForm : public shell::TShellMemo {
    Q_OBJECT
public:
    TMemoForm(TGlobals &globals, platform::sql::Connection &herd, QWidget *parent = nullptr);
    ~TMemoForm() override;

    // 0: the general text; 1: the cover-page text of the current tab.
    void ShowPage(int page);
    // Cover-page text by tab: 0 QLMSTMEMO, 1 UDFSTMEMO, 2 EFKMEMO, any other PREPAGMEMO.
    void ShowPrePage(int tab);
    // The cover-page tab of a report group: 8 type rations 0, 7 young stock 1,
    // 9 one-day checks 2, any other 3.
    static int PrePageTabOf(int group) { return group == 8 ? 0 : group == 7 ? 1 : group == 9 ? 2 : 3; }
    // Posts a pending edit, shows the shown text in its stored size and edits again.
    void ApplyFontSize();
    void dbcFontSizeChange();
    void sbnDateClick();
    // Shows the window modally (the print centre's instance).
    void RunModal();

    int Page() const { return page_; }
    int PrePageTab() const { return prePage_; }
    platform::ds::DBMemo *ShownMemo() const;
    platform::ds::SqlTable &Table() { return *table_; }

    // The frame's protocol: the cover-page tab and the page.
    int TextTab() const override { return prePage_; }
    int PageTab() const override { return page_; }
    // Nothing while the row holds a text not written (a failed write kept).
    void SetTabs(int textTab, int pageTab) override;
    void SetStayOnTop(bool onTop) override;
    // The program's end and a herd switch: the text typed is written to the
    // herd's row now, a failed write tried again; false when the disk or the
    // database could not take it (told once, the text kept in the window).
    bool SettleBeforeClose() override;

    QTabWidget *tclMemo = nullptr;
    QTabBar *tbsPrePageMemo = nullptr;
    QComboBox *dbcFontSize = nullptr;
    std::array<platform::ds::DBMemo *, 5> Memos{};   // general, type rations, young stock, one-day checks, others

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int memoIndex() const;
    // The herd connection has the database open that the window was made on.
    bool onOwnHerd() const;
    // Posts the row into the window's own herd; raises when it cannot be
    // written there (a row edited while another herd is open raises, an
    // unedited one is only left).
    void postRow();
    void postPending();
    // Posts the row the texts are typed into; false when the write failed
    // (told, the text kept in the row being edited and shown).
    bool writeRow();
    // The window left for another one (platform::ui::WhenWindowLeft): the row is
    // written. Its failure's box waits while a menu is open or a button held
    // (platform::ui::LeaveWrite): a way out chosen there (the program's end, a
    // herd switch) tries the row again and tells it in its own one box, with
    // what stays; else it shows on its own, naming the way, and the text takes
    // the keys again.
    void writeOnLeave();
    TGlobals &globals_;
    platform::sql::Connection &herd_;
    const QString herdFile_;
    std::unique_ptr<platform::ds::SqlTable> table_;
    std::unique_ptr<platform::ds::DataSource> source_;
    int page_ = 0;
    int prePage_ = 0;
    bool switching_ = false;
    // The row's last write failed and was told; a leave of the window is no
    // new try (a key in a text, the window's close or the program's end is).
    bool writeFailureTold_ = false;
};
