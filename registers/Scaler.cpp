/*
 * Works out how far a form designed for one screen width must grow or shrink, and applies that to
 * a live widget tree. Load takes the ratio from ScalerLoad, passes it to ScaleWidgetTree for
 * geometry and fonts, and then lets AdjustComponents correct item views and tab widgets. The font
 * factor handed along is the inverse of the scale minus 1, so it is negative when the form grows.
 * The event filter repeats the last two steps when the width changes, starting from the size
 * remembered in lastWidth_ and lastHeight_.
 */
#include "registers/Scaler.h"

#include "platform/ui/FormGeometry.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QTabWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

int roundInt(double v) { return int(std::lround(v)); }

} // namespace

TScalerLoadResult ScalerLoad(const TScalerDesign &design, const TScalerOptions &options, const TScalerScreen &screen)
{
    TScalerLoadResult r;
    const int sw = screen.Width, sh = screen.Height;
    r.TargetWidth = sw;
    const double ratio = design.FormFontHeight == 0 ? 1.0 : double(screen.CharHeight) / design.FormFontHeight;

    bool cancel = false;
    const auto limit = options.LimitScale;
    if (sw != design.Xdevelop) {
        const bool upwards = sw > design.Xdevelop;
        if (upwards)
            cancel = limit == TScalerLimitScaling::NoUpScale || limit == TScalerLimitScaling::ScaleNever;
        else
            cancel = limit == TScalerLimitScaling::NoDownScale || limit == TScalerLimitScaling::ScaleNever;
        if (options.OnScale)
            options.OnScale(upwards, cancel);
    } else {
        // At the design width only a different font calls for scaling, and OnScale is not asked.
        cancel = ratio == 1.0;
    }
    if (cancel)
        r.TargetWidth = design.Xdevelop;

    // fit the form into the screen, one pixel of target width at a time
    for (;;) {
        // Both edges must fit. With Xdevelop 800, ClientHeight 600, a 30 pixel frame and a 1600 x
        // 1200 screen, target 1600 gives a height of 1230; the loop goes down to 1560, where 1170
        // + 0.95 + 30 truncates to 1200.
        r.H = double(r.TargetWidth) / design.Xdevelop;
        r.Width = int(std::trunc(design.ClientWidth * r.H + 0.95 + screen.FrameWidth));
        r.Height = int(std::trunc(design.ClientHeight * r.H + 0.95 + screen.FrameHeight));
        if (r.Width > sw || r.Height > sh) {
            --r.TargetWidth;
            if (cancel)
                break;
            continue;
        }
        break;
    }
    // The design width as the current font would make it. With Xdevelop 800 and a font height of
    // 20 against 16 it is 1000; a target of 1600 then scales by 1600 : 1000, and the font factor
    // is 1000 / 1600 - 1 = -0.375.
    const int designFontWidth = roundInt(design.Xdevelop * ratio);
    r.FontFactor = double(designFontWidth) / r.TargetWidth - 1;
    r.Cancelled = cancel;
    if (!cancel) {
        // Below 100 percent only part of the way from the design width is taken: 1600 against 800
        // at 50 percent becomes 1600 - 50 * 800 / 100 = 1200.
        r.TargetWidth = r.TargetWidth - (100 - options.ScalePercent) * (r.TargetWidth - design.Xdevelop) / 100;
        r.ScaleNumerator = r.TargetWidth;
        r.ScaleDenominator = designFontWidth;
        r.Scaled = true;
    }
    return r;
}

QRect ScaleGridBounds(const QRect &bounds, int z, int charHeight, double fontFactor, const TScalerDesign &design,
                      const TScalerOptions &options, int scrollWidth, int scrollHeight,
                      const std::function<void(TGridScaleInfo &)> &onGridScale)
{
    int L = bounds.left(), T = bounds.top(), W = bounds.width(), H = bounds.height();
    TGridScaleInfo g;
    // First estimates, which the hook may replace: a width of 600 with z 8 gives 5 columns of 15
    // digits, and a height of 300 with character height 16 gives 305 / 19 = 16 rows.
    g.Columns = z > 0 ? roundInt(double(W) / z / 15) : 0;
    g.Rows = (H + 5) / (charHeight + 3);
    g.HCorrect = options.GridScaleWidth;
    g.VCorrect = options.GridScaleHeight;
    if (onGridScale)
        onGridScale(g);
    // bw and bh add up a fixed pixel allowance per column and row, plus scroll bars, indicator and
    // titles; this part does not follow the font.
    int bw = g.Columns * (g.ColLines ? 5 : 4);
    if (g.HasVScrollBar)
        bw += design.ScrollWidth;
    if (g.HasIndicator)
        bw += 12;
    int bh = g.Rows * 3 + (g.HasTitles ? 10 : 2);
    if (g.RowLines)
        bh += 2 * g.Rows - 1;
    if (g.HasHScrollBar)
        bh += design.ScrollHeight;
    // Adding 0.49 before rounding takes nearly every fraction up: 3.02 becomes 3.51 and so 4.
    int dW = roundInt(bw * fontFactor + 0.49);
    int dH = roundInt(bh * fontFactor + 0.49);
    if (g.HasVScrollBar)
        dW += scrollWidth - design.ScrollWidth;
    if (g.HasHScrollBar)
        dH += scrollHeight - design.ScrollHeight;
    // Corrects the rest of the width for a font that did not scale exactly; the term is zero when
    // (fontFactor + 1) * z equals FormFontWidth.
    if (design.FormFontWidth > 0 && z > 0)
        dW += roundInt((1 - design.FormFontWidth / ((fontFactor + 1) * z)) * (W - bw));
    if (design.FormFontHeight > 0 && charHeight > 0)
        dH += roundInt((1 - design.FormFontHeight / ((fontFactor + 1) * charHeight)) * (H - bh));
    // The setting names the edge that moves: at left the right edge stays, at right the left edge
    // stays, and centred splits the change.
    switch (g.HCorrect) {
    case THcorrection::CorrectAtLeft: L -= dW; W += dW; break;
    case THcorrection::CorrectHCenter: L -= dW / 2; W += dW; break;
    case THcorrection::CorrectAtRight: W += dW; break;
    case THcorrection::DontHCorrect: break;
    }
    switch (g.VCorrect) {
    case TVcorrection::CorrectAtTop: T -= dH; H += dH; break;
    case TVcorrection::CorrectVCenter: T -= dH / 2; H += dH; break;
    case TVcorrection::CorrectAtBottom: H += dH; break;
    case TVcorrection::DontVCorrect: break;
    }
    return QRect(L, T, W, H);
}

QRect ScaleNoteBookBounds(const QRect &bounds, int tabFontHeight, double fontFactor, TVcorrection correction,
                          int *newTabFontHeight)
{
    // Dividing by the factor plus 1 gives the scaled tab font: 20 at -0.5 becomes 40. The height
    // is handed back even when DontVCorrect leaves the bounds alone.
    const int tab = roundInt(std::abs(tabFontHeight) / (fontFactor + 1));
    if (newTabFontHeight)
        *newTabFontHeight = tabFontHeight < 0 ? -tab : tab;
    // With the same numbers d is 40 * 1.5 * -0.5 = -30, so the notebook loses 30 pixels of height;
    // at top it also moves down by 30 and keeps its bottom edge.
    const int d = roundInt(std::abs(tab) * 1.5 * fontFactor);
    QRect r = bounds;
    switch (correction) {
    case TVcorrection::CorrectAtTop: r.translate(0, -d); break;
    case TVcorrection::CorrectVCenter: r.translate(0, -(d / 2)); break;
    case TVcorrection::CorrectAtBottom: break;
    case TVcorrection::DontVCorrect: return bounds;
    }
    r.setHeight(r.height() + d);
    return r;
}

TRuntimeRescale RuntimeRescale(int lastWidth, int lastHeight, int newWidth, int frameWidth, int frameHeight)
{
    TRuntimeRescale r;
    // Keeps the divisions below from a zero divisor; a lastWidth of 0, with which a TScaler
    // starts, ends here.
    if (newWidth == lastWidth || lastWidth <= frameWidth || newWidth <= frameWidth)
        return r;
    r.Applies = true;
    // From 800 to 1000 without a frame the scale is 1000 : 800, the font factor 0.8 - 1 = -0.2,
    // and a height of 600 becomes 750.
    r.FontFactor = double(lastWidth - frameWidth) / (newWidth - frameWidth) - 1;
    r.ScaleNumerator = newWidth - frameWidth;
    r.ScaleDenominator = lastWidth - frameWidth;
    r.Height = roundInt(double(lastHeight - frameHeight) * (newWidth - frameWidth) / (lastWidth - frameWidth)) +
               frameHeight;
    return r;
}

void ScaleWidgetTree(QWidget *root, int numerator, int denominator)
{
    if (denominator == 0 || numerator == denominator)
        return;
    auto s = [&](int v) { return int(std::lround(double(v) * numerator / denominator)); };
    auto scaledFont = [&](QFont f) {
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * numerator / denominator);
        else if (f.pixelSize() > 0)
            f.setPixelSize(s(f.pixelSize()));
        return f;
    };
    // fonts are inherited: the form's once, and those a control sets itself,
    // all read before any is changed
    QList<QPair<QWidget *, QFont>> ownFonts;
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all)
        if (!w->isWindow() && w->testAttribute(Qt::WA_SetFont))
            ownFonts << qMakePair(w, w->font());
    root->setFont(scaledFont(root->font()));
    for (const auto &[w, font] : ownFonts)
        w->setFont(scaledFont(font));
    // Geometry is relative to the parent, so scaling each widget once is enough. The root itself
    // is left for the caller to resize.
    for (QWidget *w : all) {
        if (w->isWindow())
            continue;
        const QRect g = w->geometry();
        w->setGeometry(s(g.left()), s(g.top()), s(g.width()), s(g.height()));
    }
}

TScaler::TScaler(QWidget *form, const TScalerDesign &design) : QObject(form), Design(design), form_(form)
{
    form->installEventFilter(this);
    // the platform's own scaling of designed geometry leaves this form to us
    form->setProperty(platform::ui::kOwnScalingProperty, true);
}

TScalerScreen TScaler::CurrentScreen() const
{
    TScalerScreen s;
    QScreen *screen = form_->screen() ? form_->screen() : QGuiApplication::primaryScreen();
    // This is the whole screen, task bars included. The frame sizes stay 0 unless the caller fills
    // them in.
    const QRect avail = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    s.Width = avail.width();
    s.Height = avail.height();
    s.CharHeight = QFontMetrics(form_->font()).height();
    return s;
}

TScalerLoadResult TScaler::Load(const TScalerScreen &screen)
{
    const TScalerLoadResult r = ScalerLoad(Design, Options, screen);
    if (r.Scaled) {
        ScaleWidgetTree(form_, r.ScaleNumerator, r.ScaleDenominator);
        form_->resize(r.Width - screen.FrameWidth, r.Height - screen.FrameHeight);
    }
    // Runs also when nothing was scaled, and must follow the scaling because it measures the new
    // fonts and geometry.
    AdjustComponents(r.FontFactor);
    lastWidth_ = form_->width();
    lastHeight_ = form_->height();
    return r;
}

void TScaler::AdjustComponents(double fontFactor)
{
    const QFontMetrics fm(form_->font());
    const int z = fm.horizontalAdvance(QLatin1Char('0'));
    const int scroll = form_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, form_);
    for (QWidget *w : form_->findChildren<QWidget *>()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            int height = 0;
            const QRect r = ScaleNoteBookBounds(tabs->geometry(), QFontMetrics(tabs->tabBar()->font()).height(),
                                                fontFactor, Options.NoteBookScaleHeight, &height);
            QFont f = tabs->tabBar()->font();
            f.setPixelSize(std::max(1, std::abs(height)));
            tabs->tabBar()->setFont(f);
            tabs->setGeometry(r);
        } else if (qobject_cast<QAbstractItemView *>(w)) {
            std::function<void(TGridScaleInfo &)> hook;
            if (OnGridScale)
                hook = [this, w](TGridScaleInfo &g) { OnGridScale(w, g); };
            w->setGeometry(ScaleGridBounds(w->geometry(), z, fm.height(), fontFactor, Design, Options, scroll, scroll,
                                           hook));
        }
    }
}

bool TScaler::eventFilter(QObject *watched, QEvent *event)
{
    // rescaling_ shuts out the resize made below, which would otherwise start another rescale from
    // the old lastWidth_.
    if (watched == form_ && event->type() == QEvent::Resize && Options.ScaleRuntime && !rescaling_) {
        const TRuntimeRescale r = RuntimeRescale(lastWidth_, lastHeight_, form_->width(), 0, 0);
        if (r.Applies) {
            rescaling_ = true;
            const QFontMetrics fm(form_->font());
            // The font before this rescale takes the place of the design font, because
            // AdjustComponents compares the scaled font with it.
            Design.FormFontWidth = fm.horizontalAdvance(QLatin1Char('0'));
            Design.FormFontHeight = fm.height();
            ScaleWidgetTree(form_, r.ScaleNumerator, r.ScaleDenominator);
            form_->resize(form_->width(), r.Height);
            AdjustComponents(r.FontFactor);
            rescaling_ = false;
        }
        // A change of height alone scales nothing but is remembered, so the next width change
        // starts from it.
        lastWidth_ = form_->width();
        lastHeight_ = form_->height();
    }
    return QObject::eventFilter(watched, event);
}
