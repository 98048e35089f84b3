#pragma once
// The read-only lines of a ration window's property panel: a caption that may
// follow the ration, a framed value with its hint, whether the line is
// enabled, and what a double-click on it opens. The lines are the window's
// widgets in a form that scrolls when the panel is lower than it; the window
// renews them after every change (Refresh) and hands its double-clicks on
// (DoubleClick). A line is found by its key, the caption it was made with.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QFormLayout;
class QLabel;
class QObject;
class QWidget;

namespace qlmst {

class TPropertyLines {
public:
    struct TLine {
        QString Key;
        QLabel *Label = nullptr;
        QLabel *Value = nullptr;
        std::function<QString()> Caption;   // empty: the key
        std::function<QString()> Text;
        std::function<QString()> Hint;
        std::function<bool()> Enabled;      // empty: enabled unless archived
        std::function<void()> DoubleClick;
    };

    // The form in `panel`; `clicks` filters the double-clicks of the lines
    // that open something; values are at least `valueWidth` wide.
    // `handCursor`: those lines show the hand cursor while not archived.
    TPropertyLines(QWidget *panel, QObject *clicks, int valueWidth, bool handCursor);
    ~TPropertyLines();
    TPropertyLines(const TPropertyLines &) = delete;
    TPropertyLines &operator=(const TPropertyLines &) = delete;

    // The scrolling area that holds the form, for the panel's layout.
    QWidget *Area() const { return area_; }

    TLine &Add(const QString &key, std::function<QString()> text, std::function<void()> doubleClick = {},
               std::function<QString()> hint = {}, std::function<bool()> enabled = {});
    // Captions, values, hints and enabled states anew; an archived ration disables every line.
    void Refresh(bool archived);
    // Runs the double-click of the line `watched` belongs to; false: none.
    bool DoubleClick(QObject *watched) const;

    bool IsEmpty() const { return lines_.empty(); }
    QString Text(const QString &key) const;
    QString Hint(const QString &key) const;
    QString Caption(const QString &key) const;
    bool Enabled(const QString &key) const;

private:
    const TLine *find(const QString &key) const;

    QWidget *panel_;
    QObject *clicks_;
    QFormLayout *form_;
    QWidget *area_;
    int valueWidth_;
    bool handCursor_;
    QList<std::shared_ptr<TLine>> lines_;
};

} // namespace qlmst
