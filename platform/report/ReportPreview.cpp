/*
 * Keeps a copy of a report document and paints its current page centred or scrolled in the
 * viewport. Page, zoom and scroll steps end in a repaint, and paintEvent takes its picture from
 * PageImage, which renders again when the page or zoom differs from the cached one. Start must run
 * before pages can be shown; until then, and after Finish, the page number is 0 and the size and
 * image getters return empty values. Page and zoom changes recompute the scroll bar ranges before
 * the repaint, because the paint offsets are read from the bars.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportRender.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

namespace platform::report {

ReportPreview::ReportPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

ReportPreview::~ReportPreview() = default;

// The page number is reset to 0 first so that SetPage(1) sees a change and emits PageChanged even
// when the former document also stood on page 1. With an empty document SetPage returns early, the
// page stays 0 and the scroll ranges collapse to zero.
void ReportPreview::Start(const ReportDocument &doc)
{
    doc_ = doc;
    running_ = true;
    page_ = 0;
    // The cache is keyed by page and zoom, not by document, so without this the old document's
    // page 1 could be shown for the new one.
    cachePage_ = -1;
    SetPage(1);
    updateScrollBars();
    viewport()->update();
}

// The load comes before Start, so if it throws, the running preview is left as it was.
void ReportPreview::LoadFile(const QString &fileName) { Start(ReportDocument::load(fileName)); }

void ReportPreview::Finish()
{
    running_ = false;
    page_ = 0;
    cache_ = QImage();
    cachePage_ = -1;
    viewport()->update();
}

// The test for zero pages also keeps the bounds of qBound in order. A request that clamps to the
// current page, such as PrevPage on page 1, emits no signal.
void ReportPreview::SetPage(int n)
{
    if (!running_ || PageCount() == 0)
        return;
    n = qBound(1, n, PageCount());
    if (n == page_)
        return;
    page_ = n;
    updateScrollBars();
    viewport()->update();
    emit PageChanged(page_);
}

// Clamps before comparing, so asking for 250 while at 200 changes nothing and emits nothing.
void ReportPreview::SetZoomFactor(double percent)
{
    percent = qBound(MinZoom, percent, MaxZoom);
    if (std::abs(percent - zoom_) < 1e-9)
        return;
    zoom_ = percent;
    updateScrollBars();
    viewport()->update();
    emit ZoomChanged(zoom_);
}

// At 15 percent the step asks for 5, which SetZoomFactor raises to 10; at 10 or below nothing
// happens.
void ReportPreview::ZoomOut()
{
    if (zoom_ > ZoomIncrement)
        SetZoomFactor(zoom_ - ZoomIncrement);
}

// At 96 dpi and 100 percent this gives about 3.78 pixels per millimetre, at 50 percent about 1.89.
double ReportPreview::pixelsPerMm() const { return logicalDpiX() / 25.4 * zoom_ / 100.0; }

// The margin counts on both sides, so 5 percent makes the factor 1.1. A page 210 mm wide at 96 dpi
// and 100 percent gives 873.07, rounded up to 874, plus a shadow of 2: 876 pixels.
QSize ReportPreview::areaSize() const
{
    if (!running_ || page_ < 1)
        return {};
    const ReportPage &p = doc_.pages.at(page_ - 1);
    const double k = pixelsPerMm() * (1 + 2 * marginPercent_ / 100.0);
    return QSize(int(std::ceil(p.width * k)) + shadow_, int(std::ceil(p.height * k)) + shadow_);
}

// Solves areaSize for the zoom at which page, margins and shadow fill the view's width, less one
// scroll bar's extent. It changes nothing itself; while no page is shown it returns the current
// zoom, so applying the result is harmless.
double ReportPreview::ZoomPageWidthFactor() const
{
    if (!running_ || page_ < 1)
        return zoom_;
    const ReportPage &p = doc_.pages.at(page_ - 1);
    const double at100 = logicalDpiX() / 25.4 * (1 + 2 * marginPercent_ / 100.0);
    const double avail = viewport()->width() - shadow_ - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return qBound(MinZoom, 100.0 * avail / (p.width * at100), MaxZoom);
}

double ReportPreview::ZoomPageFactor() const
{
    if (!running_ || page_ < 1)
        return zoom_;
    const ReportPage &p = doc_.pages.at(page_ - 1);
    const double at100 = logicalDpiX() / 25.4 * (1 + 2 * marginPercent_ / 100.0);
    const double w = 100.0 * (viewport()->width() - shadow_) / (p.width * at100);
    const double h = 100.0 * (viewport()->height() - shadow_) / (p.height * at100);
    // The smaller factor wins, so that both width and height fit.
    return qBound(MinZoom, qMin(w, h), MaxZoom);
}

QImage ReportPreview::PageImage() const
{
    if (!running_ || page_ < 1)
        return {};
    // The zoom is compared exactly, which works because the stored value is a plain copy of zoom_.
    if (cachePage_ != page_ || cacheZoom_ != zoom_ || cache_.isNull()) {
        // The renderer wants dots per inch, so the millimetre scale is turned back: 96 dpi at 150
        // percent gives 144.
        cache_ = renderPageImage(doc_, page_ - 1, pixelsPerMm() * 25.4);
        cachePage_ = page_;
        cacheZoom_ = zoom_;
    }
    return cache_;
}

void ReportPreview::RedrawPage()
{
    cachePage_ = -1;
    viewport()->update();
}

void ReportPreview::updateScrollBars()
{
    const QSize area = areaSize();
    const QSize view = viewport()->size();
    // The range is the part that does not fit: an area of 876 in a view of 600 scrolls from 0 to
    // 276, and a smaller area gives 0 to 0.
    horizontalScrollBar()->setRange(0, qMax(0, area.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(qMax(1, view.width() / 20));
    verticalScrollBar()->setRange(0, qMax(0, area.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(qMax(1, view.height() / 20));
}

void ReportPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (!running_ || page_ < 1)
        return;
    const QImage img = PageImage();
    const QSize area = areaSize();
    const QSize view = viewport()->size();
    // Centred when smaller than the view, else scrolled.
    const int ox = area.width() < view.width() ? (view.width() - area.width()) / 2 : -horizontalScrollBar()->value();
    const int oy = area.height() < view.height() ? (view.height() - area.height()) / 2 : -verticalScrollBar()->value();
    // Centres the image within the area without its shadow strip. With an area of 876 in a view of
    // 1000, ox is 62, and an image of 794 starts at 62 + 40 = 102.
    const QPoint topLeft(ox + (area.width() - shadow_ - img.width()) / 2, oy + (area.height() - shadow_ - img.height()) / 2);
    // Drawn before the page, which covers all but a strip at the right and bottom.
    painter.fillRect(QRect(topLeft + QPoint(shadow_, shadow_), img.size()), Qt::black);
    painter.drawImage(topLeft, img);
    painter.setPen(Qt::black);
    // A one pixel pen draws a rectangle one pixel larger than its size, hence the adjustment that
    // keeps the frame on the page.
    painter.drawRect(QRect(topLeft, img.size()).adjusted(0, 0, -1, -1));
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// paintEvent reads the bar positions itself, so a repaint is enough and the distances are not
// needed.
void ReportPreview::scrollContentsBy(int, int) { viewport()->update(); }

// At the top of a page the step goes to the bottom of the page before. PrevPage must come first,
// since it refreshes the range whose maximum PageEnd jumps to. A page that fits the view has equal
// minimum and maximum, so there each step turns the page.
void ReportPreview::LineUp()
{
    QScrollBar *v = verticalScrollBar();
    if (v->value() == v->minimum() && page_ > 1) {
        PrevPage();
        PageEnd();
        return;
    }
    v->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

void ReportPreview::LineDown()
{
    QScrollBar *v = verticalScrollBar();
    if (v->value() == v->maximum() && page_ < PageCount()) {
        NextPage();
        PageStart();
        return;
    }
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void ReportPreview::ScreenUp() { verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); }
void ReportPreview::ScreenDown() { verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }
void ReportPreview::PageStart() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }
void ReportPreview::PageEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }
void ReportPreview::LineLeft() { horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }
void ReportPreview::LineRight() { horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }
void ReportPreview::ScreenLeft() { horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); }
void ReportPreview::ScreenRight() { horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }

} // namespace platform::report
