#pragma once
// The file preview: shows one page of a report document at a zoom factor in a
// scroll area, with paging, the page-width and whole-page factors and the
// scrolling steps the preview windows bind to their keys.

#include "platform/report/ReportDocument.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <memory>

namespace platform::report {

class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    static constexpr double MinZoom = 10;
    static constexpr double MaxZoom = 200;
    static constexpr double ZoomIncrement = 10;

    // Starts the preview on a document (kept by the view) or a report file;
    // the first page is shown. LoadFile throws like ReportDocument::load.
    void Start(const ReportDocument &doc);
    void LoadFile(const QString &fileName);
    void Finish();
    bool Running() const { return running_; }
    const ReportDocument &Document() const { return doc_; }

    int PageCount() const { return doc_.pageCount(); }
    int CurrentPage() const { return page_; } // 1-based, 0 while not running
    int FirstPage() const { return running_ && PageCount() > 0 ? 1 : 0; }
    // Shows page n, clamped to the pages there are.
    void SetPage(int n);
    void FirstPageCmd() { SetPage(1); }
    void PrevPage() { SetPage(page_ - 1); }
    void NextPage() { SetPage(page_ + 1); }
    void LastPage() { SetPage(PageCount()); }

    // Zoom in percent of the paper's real size on the screen, kept within
    // MinZoom..MaxZoom.
    double ZoomFactor() const { return zoom_; }
    void SetZoomFactor(double percent);
    void ZoomIn() { SetZoomFactor(zoom_ + ZoomIncrement); }
    void ZoomOut();
    double ZoomPageWidthFactor() const;
    double ZoomPageFactor() const;
    // Space around the page, percent of its size, and the shadow's depth in pixels.
    void SetMarginPercent(double p) { marginPercent_ = p; }
    void SetShadowDepth(int px) { shadow_ = px; }

    // Scrolling steps.
    void LineUp();
    void LineDown();
    void ScreenUp();
    void ScreenDown();
    void PageStart();
    void PageEnd();
    void LineLeft();
    void LineRight();
    void ScreenLeft();
    void ScreenRight();

    // The current page as drawn at the current zoom (for tests and printing).
    QImage PageImage() const;
    void RedrawPage();

signals:
    void PageChanged(int page);
    void ZoomChanged(double percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerMm() const; // at the current zoom
    QSize areaSize() const;     // page plus margins, pixels
    void updateScrollBars();

    ReportDocument doc_;
    bool running_ = false;
    int page_ = 0;
    double zoom_ = 100;
    double marginPercent_ = 5;
    int shadow_ = 2;
    mutable QImage cache_;
    mutable int cachePage_ = -1;
    mutable double cacheZoom_ = -1;
};

} // namespace platform::report
