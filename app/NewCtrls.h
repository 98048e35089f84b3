#pragma once
// The program's navigator and masked edit: TDBNavigatorNew with its data link
// TNavDataLinkNew, whose button-state event lets a form mirror the enabled
// buttons onto its own buttons and menu items, and TMaskEditNew with right or
// centred alignment while it does not have the focus.

#include "platform/dataset/DataSource.h"

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

// Button indexes of the navigator.
enum TNavigateBtn {
    nbFirst = 0,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
};
// A set of buttons: bit i for button i.
using TNavButtonSet = quint16;
constexpr TNavButtonSet NavButtonBit(int index) { return TNavButtonSet(1u << index); }
constexpr TNavButtonSet AllNavButtons = 0x03FF;

class TDBNavigatorNew;

class TNavDataLinkNew : public platform::ds::DataLink {
public:
    explicit TNavDataLinkNew(TDBNavigatorNew *navigator) : navigator_(navigator) {}

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int) override { DataSetChanged(); }
    void EditingChanged() override;

private:
    TDBNavigatorNew *navigator_;
};

class TDBNavigatorNew : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigatorNew(QWidget *parent = nullptr);
    ~TDBNavigatorNew() override;

    platform::ds::DataSource *DataSource() const { return link_->GetDataSource(); }
    void SetDataSource(platform::ds::DataSource *source);
    TNavButtonSet VisibleButtons() const { return visible_; }
    void SetVisibleButtons(TNavButtonSet buttons);
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    // Ten hint texts, one per button; an empty text keeps the default hint.
    QStringList Hints() const;
    void SetHints(const QStringList &hints);
    bool ConfirmDelete = true;
    // BeforeAction may clear it to skip the button's action.
    bool Continue = true;

    // The action of one button (the main window calls it for its record commands).
    virtual void BtnClick(int index);

    QToolButton *Button(int index) const { return buttons_.at(index); }
    // The set last reported by OnButtonChanged.
    TNavButtonSet ReportedButtons() const { return reported_; }

    std::function<void(TDBNavigatorNew &, int button)> BeforeAction;
    std::function<void(TDBNavigatorNew &, int button)> OnClick;
    std::function<void(TDBNavigatorNew &)> OnDblClick;
    std::function<void(TDBNavigatorNew &)> OnBeforeRepos;   // published for forms; never fired
    std::function<void(TDBNavigatorNew &)> OnReposition;
    std::function<void(TDBNavigatorNew &, TNavButtonSet)> OnButtonChanged;

    // How "Ta bort post?" is asked (true: OK). The default asks through the
    // platform's plain message box (confirmation, OK and Cancel).
    static std::function<bool(const QString &)> &ConfirmHook();

    // Notifications from the data link.
    void DataChanged();
    void EditingChanged();
    void ActiveChanged();

protected:
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void report(TNavButtonSet mask, TNavButtonSet bits);
    void layoutButtons();
    void setFocusedButton(int index);
    std::unique_ptr<TNavDataLinkNew> link_;
    std::array<QToolButton *, 10> buttons_{};
    TNavButtonSet visible_ = AllNavButtons;
    TNavButtonSet reported_ = 0;
    bool flat_ = false;
    bool afterEditingChange_ = false;
    int focused_ = nbFirst;
    QStringList hints_;
};

// The default hints of the platform's navigator.
QStringList DefaultNavigatorHints();

// A line edit with an edit mask in the platform's notation ("!99-9999;1;_")
// and an alignment that applies while the control does not have the focus.
class TMaskEditNew : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEditNew(QWidget *parent = nullptr);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    void SetEditMask(const QString &mask);
    const QString &EditMask() const { return mask_; }
    std::function<void(TMaskEditNew &)> OnExit;

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QString mask_;
};

// The platform's edit mask ("0" digit, "9" optional digit, "L"/"l" letter,
// "A"/"a" letter or digit, "C"/"c" any character, "!" "<" ">" "\") as a Qt input mask.
QString QtInputMask(const QString &platformMask);
