#pragma once
// Designed geometry into pixels, once, for every window and dialog.
//
// The forms give their sizes and the positions of controls placed by
// coordinates in the pixels of the font they were designed with: 8-point
// MS Sans Serif at 96 dpi, whose dialog base units are 6 x 13 pixels. The
// running font is wider and taller, so a designed size is multiplied by the
// ratio of the running font's base units to the design font's, horizontally
// and vertically apart. Grid columns are given in characters and take the
// width of the running font's digits (the widest characters a number shows).
//
// InstallDesignedGeometry() makes the application apply this to each window
// the first time it is shown (top-level windows and dialogs, and the data
// windows of the frame's MDI area): the designed size is scaled, children
// that a form places by coordinates are moved and sized by the same ratio,
// and the window is kept inside the screen (a larger designed size is
// reduced; its layout then lays out within the room it has). A form that
// scales itself sets the property kOwnScalingProperty and is left alone. A
// window whose bounds come from the settings, as it had them when it closed,
// is already in the running font's pixels: SetKeptGeometry gives them, and
// the first showing leaves its size as it is (only a designed default is
// scaled).

#include <QFont>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QFontMetrics;
class QLayout;
class QSplitter;
class QWidget;

namespace platform::ui {

inline constexpr int kDesignCharWidth = 6;     // dialog base units of the design font
inline constexpr int kDesignLineHeight = 13;
// Room a window manager's frame and title bar take around a top-level window.
inline constexpr int kFrameAllowanceWidth = 10;
inline constexpr int kFrameAllowanceHeight = 38;
// Set (true) on a window that scales itself.
inline constexpr char kOwnScalingProperty[] = "OwnScaling";

struct DesignRatio {
    double X = 1;
    double Y = 1;
};

// The ratio of a font's dialog base units to the design font's (never below 1:
// a smaller font keeps the designed pixels).
DesignRatio DesignRatioOf(const QFont &font);
QSize ScaleDesigned(const QSize &designed, const DesignRatio &ratio);
QRect ScaleDesigned(const QRect &designed, const DesignRatio &ratio);
// A designed height or width of a control in the widget's own font.
int DesignedWidth(const QWidget *widget, int designed);
int DesignedHeight(const QWidget *widget, int designed);

// Width of one character of a grid column given in characters.
int GridCharWidth(const QFontMetrics &metrics);

// The screen area the windows fit into: the primary screen's available
// area, or the one SetScreenArea gave (a null rectangle gives the real one back).
QRect ScreenArea();
void SetScreenArea(const QRect &area);
// The screen area at a point: the available area of the screen that holds it
// (else the primary screen's), or the one SetScreenArea gave.
QRect ScreenAreaAt(const QPoint &point);
// A top-level window's bounds (without its frame) moved, and made smaller
// where they are larger, so that the window with its frame lies inside the area.
QRect KeepInside(const QRect &bounds, const QMargins &frame, const QRect &area);

// The largest size a window may take: top-level windows fit the screen area
// with their frame, the data windows of an MDI area its viewport.
QSize RoomFor(const QWidget *window);

// Whether stored sizes of a splitter's panes fit it: as many sizes as panes,
// every shown pane at least the minimum it was given and `leastPane`, and
// together no longer than the splitter (a splitter not laid out yet takes any length).
// A stored window layout that does not fit gives way to the window's default.
bool SplitterSizesFit(const QSplitter *splitter, const QList<int> &sizes, int leastPane);

// Controls laid out in a row wider, or a column taller, than some screens
// hold: a frame that scrolls along the layout when the window is shorter
// than it. A row keeps its height, a column its width; a column's controls
// keep to its top.
QWidget *ScrolledLayout(QLayout *layout, QWidget *parent, Qt::Orientation along);

// Gives a top-level window the bounds the settings kept for it (its own area,
// in pixels): its size is not scaled as a designed one when it is first shown;
// the window is still kept inside the screen.
void SetKeptGeometry(QWidget *window, const QRect &bounds);

// Applies the designed geometry to one window (once; later calls do nothing).
void ApplyDesignedGeometry(QWidget *window);
// Every window of the application gets ApplyDesignedGeometry when first shown.
void InstallDesignedGeometry();

} // namespace platform::ui
