#pragma once
// The form scaler: a form designed for one screen width (Xdevelop) is resized
// with everything on it by the ratio of the screen width to that width,
// corrected for the font, and kept inside the screen. Grids and tabbed
// notebooks, whose contents do not follow the form, get a size correction,
// and a form can be rescaled when the user resizes it.
//
// The arithmetic is in free functions of sizes and font metrics, so that it
// is tested without a screen; TScaler applies it to a widget tree (positions,
// sizes and fonts of the children, which the form lays out by coordinates).

#include <QObject>
#include <QRect>

#include <functional>

class QWidget;

enum class TScalerLimitScaling { No, NoDownScale, NoUpScale, ScaleNever };
enum class THcorrection { CorrectAtLeft, CorrectAtRight, CorrectHCenter, DontHCorrect };
enum class TVcorrection { CorrectAtTop, CorrectAtBottom, CorrectVCenter, DontVCorrect };

// What the form resource stored at design time.
struct TScalerDesign {
    int Xdevelop = 800;
    int Ydevelop = 600;
    int ClientWidth = 0;
    int ClientHeight = 0;
    int FormFontWidth = 0;    // width of "0" in the form's font
    int FormFontHeight = 0;   // character height
    int ScrollWidth = 16;     // vertical scroll bar width
    int ScrollHeight = 16;    // horizontal scroll bar height
};

// The published settings of the scaler.
struct TScalerOptions {
    TScalerLimitScaling LimitScale = TScalerLimitScaling::No;
    bool ScaleRuntime = false;
    THcorrection GridScaleWidth = THcorrection::CorrectAtRight;
    TVcorrection GridScaleHeight = TVcorrection::CorrectAtBottom;
    TVcorrection NoteBookScaleHeight = TVcorrection::CorrectAtBottom;
    int ScalePercent = 100;
    // Asked before scaling at load (upwards, cancel).
    std::function<void(bool upwards, bool &cancel)> OnScale;
};

// The screen and the form at load time.
struct TScalerScreen {
    int Width = 0;
    int Height = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int CharHeight = 0;   // the form's current character height
};

struct TScalerLoadResult {
    bool Cancelled = false;
    int TargetWidth = 0;       // after the percentage
    double FontFactor = 0;     // the scale factor minus 1
    int ScaleNumerator = 1;    // scale the controls by numerator : denominator (when Scaled)
    int ScaleDenominator = 1;
    bool Scaled = false;
    double H = 1;              // the fit's ratio (positions of a designed form)
    int Width = 0;             // the form's new width and height (when Scaled)
    int Height = 0;
};

// The scaling at load time.
TScalerLoadResult ScalerLoad(const TScalerDesign &design, const TScalerOptions &options, const TScalerScreen &screen);

// A grid's correction. The hook may change the counts, flags and directions.
struct TGridScaleInfo {
    bool HasHScrollBar = true, HasVScrollBar = true, HasIndicator = true, HasTitles = true, RowLines = true,
         ColLines = true;
    int Rows = 0, Columns = 0;
    THcorrection HCorrect = THcorrection::CorrectAtRight;
    TVcorrection VCorrect = TVcorrection::CorrectAtBottom;
};
// z: width of "0" in the form's current font; charHeight: its character
// height; scrollWidth/scrollHeight: the current scroll-bar sizes.
QRect ScaleGridBounds(const QRect &bounds, int z, int charHeight, double fontFactor, const TScalerDesign &design,
                      const TScalerOptions &options, int scrollWidth, int scrollHeight,
                      const std::function<void(TGridScaleInfo &)> &onGridScale = {});

// A tabbed notebook's correction: the new tab font height (from |height|
// divided by the factor) and the new bounds.
QRect ScaleNoteBookBounds(const QRect &bounds, int tabFontHeight, double fontFactor, TVcorrection correction,
                          int *newTabFontHeight = nullptr);

// The run-time rescale when the form's width changed from lastWidth to newWidth.
struct TRuntimeRescale {
    bool Applies = false;
    double FontFactor = 0;
    int ScaleNumerator = 1, ScaleDenominator = 1;
    int Height = 0;
};
TRuntimeRescale RuntimeRescale(int lastWidth, int lastHeight, int newWidth, int frameWidth, int frameHeight);

// Applies the load-time scaling to a form that lays out its children by
// coordinates: children's geometries and fonts by the ratio, the form's size.
class TScaler : public QObject {
    Q_OBJECT
public:
    TScaler(QWidget *form, const TScalerDesign &design);
    TScalerDesign Design;
    TScalerOptions Options;
    // Asked for each grid before its correction.
    std::function<void(QWidget *grid, TGridScaleInfo &)> OnGridScale;
    // Scales at once for the given screen (grids and tabbed notebooks
    // corrected by the factor found); returns what was done.
    TScalerLoadResult Load(const TScalerScreen &screen);
    // The form's screen, frame and font as the scaler reads them.
    TScalerScreen CurrentScreen() const;
    // The grid and notebook corrections of the form's controls.
    void AdjustComponents(double fontFactor);

protected:
    // With ScaleRuntime: rescales the form when the user changes its width.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *form_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool rescaling_ = false;
};

// Scales the children of a widget (geometry and font point size) by num : den.
void ScaleWidgetTree(QWidget *root, int numerator, int denominator);
