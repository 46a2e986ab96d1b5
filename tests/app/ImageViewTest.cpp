// The image view through real notebook windows: fitting, zoom steps and
// their limits, quarter turns, drawing through the back buffer (and when it
// is rebuilt), zoom clicks on a scrolled and on a turned picture, pictures
// that do not decode, and a very thin picture at the highest zoom.
#include "NotebookWindowSupport.h"
#include "PrintTestSupport.h"

#include "app/CQlcScrollView.h"
#include "app/res/Resource.h"

#include "core/CQlcNode.h"

#include "framework/docview/CPrintPreviewWnd.h"
#include "framework/gdi/CDC.h"

#include <functional>
#include <vector>

namespace {

// A 24-bpp BMP file of w x h whose pixel (x, y) (top-down) has the colour.
std::string MakeBmp(int w, int h, const std::function<COLORREF(int, int)>& colour)
{
    // Each stored row is padded to a multiple of four bytes. For example, w = 7 gives 21 bytes,
    // rounded up to 24, and w = 30 gives 90 bytes, rounded up to 92.
    const int nRow = (w * 3 + 3) & ~3;
    // The pixel array is the padded row width times the row count. A 30 x 20 picture needs 92 * 20
    // = 1840 bytes.
    const DWORD dwBits = (DWORD)nRow * h;
    // The buffer holds a 14-byte file header, a 40-byte info header and the pixels. It starts
    // zero-filled, so the row padding bytes stay zero.
    std::string bytes(14 + 40 + dwBits, '\0');
    BYTE* p = (BYTE*)&bytes[0];
    BITMAPFILEHEADER bf = {};
    bf.bfType = 0x4D42;
    bf.bfSize = (DWORD)bytes.size();
    bf.bfOffBits = 14 + 40;
    // Only 14 bytes of the file header go into the file, the size the format gives it.
    memcpy(p, &bf, 14);
    BITMAPINFOHEADER bi = {};
    bi.biSize = 40;
    bi.biWidth = w;
    // A positive height means the rows are stored bottom-up, which is why the loop below flips y.
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biSizeImage = dwBits;
    memcpy(p + 14, &bi, 40);
    for (int y = 0; y < h; ++y)
    {
        // Top-down row y goes to stored row h - 1 - y. With h = 3, row 0 is written last in the
        // file.
        BYTE* row = p + 54 + (size_t)(h - 1 - y) * nRow;
        for (int x = 0; x < w; ++x)
        {
            const COLORREF c = colour(x, y);
            // Each stored pixel is blue, then green, then red, so the COLORREF is split into the
            // reverse of its RGB order.
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    return bytes;
}

std::string SolidBmp(int w, int h, COLORREF c)
{
    // The colour is captured by value, so every pixel of the picture gets it.
    return MakeBmp(w, h, [c](int, int) { return c; });
}

// A 32-bpp top-down picture the view draws into, read pixel by pixel.
class CCanvas
{
public:
    // The canvas owns a memory DC with a DIB section selected into it. Whatever GDI draws through
    // DC() lands in m_pBits, where At reads it back.
    CCanvas(int w, int h) : m_w(w), m_h(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        // The negative height makes the DIB top-down, so m_pBits[y * w + x] is pixel (x, y) with
        // no flip.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        m_hDC = ::CreateCompatibleDC(nullptr);
        // CreateDIBSection hands back a pointer to the pixels, which is what lets At read them
        // without GetPixel.
        m_hBitmap = ::CreateDIBSection(m_hDC, &bi, DIB_RGB_COLORS, (void**)&m_pBits, nullptr, 0);
        // The DC's previous object is kept so the destructor can put it back before the bitmap is
        // deleted.
        m_hOld = ::SelectObject(m_hDC, m_hBitmap);
        // What the view does not paint stays this colour.
        for (int i = 0; i < w * h; ++i)
            m_pBits[i] = 0x00123456;
        // m_dc wraps the raw handle. The destructor detaches it before the handle itself is
        // cleaned up.
        m_dc.Attach(m_hDC);
    }
    // Teardown runs in the reverse order of construction: detach, reselect the old object, delete
    // the bitmap, then delete the DC.
    ~CCanvas()
    {
        m_dc.Detach();
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteObject(m_hBitmap);
        ::DeleteDC(m_hDC);
    }
    CDC* DC() { return &m_dc; }
    // GdiFlush makes any batched drawing complete before the bits are read. A 32-bpp pixel reads
    // as 0x00RRGGBB, while a COLORREF keeps red in its low byte. The fill value therefore reads
    // back as RGB(0x12, 0x34, 0x56), which is the colour the tests compare against.
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        const DWORD v = m_pBits[y * m_w + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // Counts the pixels equal to c in the half-open box [x0, x1) x [y0, y1). Every pixel goes
    // through At, so each one is flushed and converted the same way.
    int Count(int x0, int y0, int x1, int y1, COLORREF c) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == c;
        return n;
    }

private:
    int m_w, m_h;
    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    // Points at m_w * m_h pixels in top-down row order. It is valid only while m_hBitmap exists.
    DWORD* m_pBits = nullptr;
    CDC m_dc;
};

// OpenImage fills m_pDoc and m_pFrame, so the tests that call it can reach the notebook and its
// frame afterwards.
class ImageViewTest : public NotebookWindowTest
{
protected:
    // Opens the notebook with an image node of these bytes in its window.
    CQlcScrollView* OpenImage(const std::string& bytes, BOOL bFit)
    {
        // The fit setting is stored before the view is created, so its first layout already uses
        // it.
        app.m_settings.m_nImageScaleToFit = bFit;
        CNotebookBuilder builder;
        // The sibling note gives tests another node to switch to, away from the picture.
        builder.Node(QLC_NODE_IMAGE, "Picture", 0, bytes);
        builder.Note("Note", 0, "{\\rtf1 text\\par}");
        m_pDoc = OpenBuilt(builder);
        // Every failure returns nullptr, so each test can stop with one ASSERT_NE.
        if (m_pDoc == nullptr)
            return nullptr;
        m_pFrame = FrameOf(m_pDoc);
        // DisplayNode returns FALSE when the node cannot be shown; the undecodable-picture test
        // relies on this.
        if (!m_pFrame->DisplayNode(TRUE, NodeIdByName(m_pDoc, "Picture")))
            return nullptr;
        // Pending sizing and paint messages are handled first, so the view is laid out before the
        // test inspects it.
        PumpMessages();
        return m_pFrame->GetScrollView();
    }
    // The client size excludes borders and scroll bars, unlike the window rectangle used in some
    // checks.
    CSize ClientSize(CWnd* pWnd)
    {
        CRect rc;
        pWnd->GetClientRect(&rc);
        return CSize(rc.Width(), rc.Height());
    }
    void Click(CWnd* pWnd, UINT nMessage, UINT nKeys, int x, int y)
    {
        // SendMessage is synchronous, so the view has already reacted by the time this returns.
        // The point is in client coordinates, packed into lParam.
        pWnd->SendMessage(nMessage, nKeys, MAKELPARAM(x, y));
    }

    CQuillcrestDoc* m_pDoc = nullptr;
    CChildFrame* m_pFrame = nullptr;
};

} // namespace

TEST(ImageViewFit, FitFactorCases)
{
    // The factor is the smaller of window size over picture size on each axis, and never above 1.
    // Any zero or negative size gives 0.0.
    EXPECT_EQ(0.0, CQlcScrollView::GetFitFactor(0, 100, 10, 10));
    EXPECT_EQ(0.0, CQlcScrollView::GetFitFactor(100, -1, 10, 10));
    EXPECT_EQ(0.0, CQlcScrollView::GetFitFactor(100, 100, 0, 10));
    EXPECT_EQ(0.0, CQlcScrollView::GetFitFactor(100, 100, 10, -5));
    EXPECT_EQ(1.0, CQlcScrollView::GetFitFactor(100, 100, 100, 100));
    // A picture that fits both ways is never enlarged: 3 x 99 in 100 x 100 stays at 1.0.
    EXPECT_EQ(1.0, CQlcScrollView::GetFitFactor(100, 100, 3, 99));
    // 100 / 1000 = 0.1 across and 100 / 500 = 0.2 down, so the smaller, 0.1, is taken.
    EXPECT_DOUBLE_EQ(0.1, CQlcScrollView::GetFitFactor(100, 100, 1000, 500));
    // 400 / 200 = 2 would enlarge across, but 100 / 400 = 0.25 down limits the factor.
    EXPECT_DOUBLE_EQ(0.25, CQlcScrollView::GetFitFactor(400, 100, 200, 400));
    // Too big one way only.
    EXPECT_DOUBLE_EQ(0.5, CQlcScrollView::GetFitFactor(100, 1000, 200, 10));
}

TEST_F(ImageViewTest, AnImageNodeOpensDecodedWithItsCommands)
{
    CQlcScrollView* pView = OpenImage(SolidBmp(30, 20, RGB(200, 10, 10)), TRUE);
    ASSERT_NE(nullptr, pView);
    // Opening a picture that decodes raises no message box or warning.
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(pView, m_pFrame->GetContentView());
    EXPECT_TRUE(pView->IsLoaded());
    EXPECT_EQ(30, pView->GetDecodedImage().GetWidth());
    EXPECT_EQ(20, pView->GetDecodedImage().GetHeight());
    // The source is 24 bpp, but the image the view draws from is 32 bpp.
    EXPECT_EQ(32, pView->GetDisplayImage().GetBitsPerPixel());
    // 30 x 20 fits in the pane, so fitting leaves it at its own size.
    EXPECT_EQ(1.0, pView->GetFitFactorValue());
    EXPECT_EQ(0u, pView->GetZoomLevel());
    EXPECT_EQ(0.0, pView->GetRotationAngle());
    EXPECT_NE(0u, pView->GetStyle() & WS_VISIBLE);

    // All four image commands are available while a picture node is shown.
    for (UINT nID : { (UINT)ID_IMAGE_ROTATECW, (UINT)ID_IMAGE_ROTATEACW, (UINT)ID_IMAGE_ZOOM,
                      (UINT)ID_IMAGE_SCALETOFIT })
        EXPECT_EQ(1, QueryCommand(m_pFrame, nID).nEnabled) << nID;
    EXPECT_EQ(0, QueryCommand(m_pFrame, ID_IMAGE_ZOOM).nChecked);
    EXPECT_EQ(1, QueryCommand(m_pFrame, ID_IMAGE_SCALETOFIT).nChecked);

    // Zoom mode: the view's and the program's, and the next view starts in it.
    m_pFrame->SendMessage(WM_COMMAND, ID_IMAGE_ZOOM);
    // The zoom command switches the view's mode and also stores it in the program's settings.
    EXPECT_TRUE(pView->GetZoomMode());
    EXPECT_EQ(1, app.m_settings.m_nZoomMode);
    EXPECT_EQ(1, QueryCommand(m_pFrame, ID_IMAGE_ZOOM).nChecked);
    // Scale-to-fit works as a toggle. It was on because OpenImage passed TRUE, so this turns it
    // off.
    m_pFrame->SendMessage(WM_COMMAND, ID_IMAGE_SCALETOFIT);
    EXPECT_EQ(0, app.m_settings.m_nImageScaleToFit);
    EXPECT_EQ(0, QueryCommand(m_pFrame, ID_IMAGE_SCALETOFIT).nChecked);

    // Another node: the commands go grey; the picture again: zoom mode kept.
    ASSERT_TRUE(m_pFrame->DisplayNode(TRUE, NodeIdByName(m_pDoc, "Note")));
    // Showing a note leaves the frame without an image view.
    EXPECT_EQ(nullptr, m_pFrame->GetScrollView());
    for (UINT nID : { (UINT)ID_IMAGE_ROTATECW, (UINT)ID_IMAGE_ROTATEACW, (UINT)ID_IMAGE_ZOOM,
                      (UINT)ID_IMAGE_SCALETOFIT })
        EXPECT_EQ(0, QueryCommand(m_pFrame, nID).nEnabled) << nID;
    ASSERT_TRUE(m_pFrame->DisplayNode(TRUE, NodeIdByName(m_pDoc, "Picture")));
    ASSERT_NE(nullptr, m_pFrame->GetScrollView());
    // The new view created for the picture starts in zoom mode again because the setting is still
    // 1.
    EXPECT_TRUE(m_pFrame->GetScrollView()->GetZoomMode());
    // The setting lives on the application object, so it is put back here; otherwise the views of
    // later tests would start in zoom mode.
    app.m_settings.m_nZoomMode = 0;
}

TEST_F(ImageViewTest, ABigImageIsFittedWholeAndAZoomStepAddsScrollBars)
{
    // Ten times the window (the pane is under 1000 pixels wide).
    CQlcScrollView* pView = OpenImage(SolidBmp(10000, 200, RGB(0, 128, 0)), TRUE);
    // Width is what limits here: in a pane of about 900 the factor is near 0.09, and the 200-pixel
    // height shrinks to about 18, which fits.
    ASSERT_NE(nullptr, pView);
    CRect rcWindow;
    pView->GetWindowRect(&rcWindow);
    EXPECT_DOUBLE_EQ((double)rcWindow.Width() / 10000, pView->GetFitFactorValue());
    // A fitted picture needs neither scroll bar.
    EXPECT_EQ(0u, pView->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    const CRect rcShown = pView->GetShownRect();
    EXPECT_LE(rcShown.Width(), rcWindow.Width());
    // The shown width may round down by at most one pixel from the client width.
    EXPECT_GE(rcShown.Width(), ClientSize(pView).cx - 1);

    // One step doubles the fitted size, give or take rounding, and the picture becomes wider than
    // the pane, so a horizontal bar appears.
    pView->ImageZoomMore(CPoint(0, 0));
    EXPECT_EQ(1u, pView->GetZoomLevel());
    EXPECT_NE(0u, pView->GetStyle() & WS_HSCROLL);
    EXPECT_NEAR(2 * rcShown.Width(), pView->GetShownRect().Width(), 2);
}

TEST_F(ImageViewTest, AFittedImageIsExactlyAsWideAsTheWindowAtEverySize)
{
    // 1500 pixels wide and low: its width is what limits. Width x (window /
    // width) in floating point came out a pixel short for some window widths
    // (on the 32-bit build for about every second one).
    CQlcScrollView* pView = OpenImage(SolidBmp(1500, 10, RGB(0, 0, 128)), TRUE);
    ASSERT_NE(nullptr, pView);
    // Sizes below the window's own, so that no scroll bar comes and sizes
    // the view again.
    const int cxClient = ClientSize(pView).cx;
    // At least 100 pixels are needed so that every width tried below is positive.
    ASSERT_GT(cxClient, 100);
    std::vector<int> narrower;
    // Each of the 100 widths just below the current client width is tried.
    for (int cx = cxClient - 100; cx < cxClient; ++cx)
    {
        // The WM_SIZE is sent directly, without resizing the window, so the view lays itself out
        // again for the width cx.
        pView->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, 500));
        if (pView->GetShownRect().Width() != cx)
            narrower.push_back(cx);
        // The height must equal the integer result 10 * cx / 1500. For cx = 900 that is 6 rows.
        EXPECT_EQ(10 * cx / 1500, pView->GetShownRect().Height()) << cx;
    }
    // Google Test builds the streamed message only when the expectation fails, so front() is never
    // reached on an empty vector.
    EXPECT_TRUE(narrower.empty()) << narrower.size() << " window widths showed it narrower, the first "
                                  << narrower.front();
}

// The view's whole window (scroll bars included) as the screen shows it.
static std::vector<DWORD> WindowPixels(CWnd* pWnd)
{
    // The window rectangle includes the non-client area, so scroll bars and borders are part of
    // the capture.
    CRect rc;
    pWnd->GetWindowRect(&rc);
    CCanvas canvas(rc.Width(), rc.Height());
    // The window DC covers the whole window, not just the client area, matching the rectangle
    // measured above.
    HDC hdcWindow = ::GetWindowDC(pWnd->m_hWnd);
    ::BitBlt(canvas.DC()->GetSafeHdc(), 0, 0, rc.Width(), rc.Height(), hdcWindow, 0, 0, SRCCOPY);
    ::ReleaseDC(pWnd->m_hWnd, hdcWindow);
    std::vector<DWORD> pixels;
    for (int y = 0; y < rc.Height(); ++y)
        for (int x = 0; x < rc.Width(); ++x)
            pixels.push_back(canvas.At(x, y));
    return pixels;
}

TEST_F(ImageViewTest, AZoomClickThatAddsScrollBarsDrawsThemAtOnce)
{
    // Zoom mode is set only while the view is created, so this view starts in it and later views
    // do not.
    app.m_settings.m_nZoomMode = 1;
    CQlcScrollView* pView = OpenImage(SolidBmp(3000, 2000, RGB(0, 128, 0)), TRUE);
    app.m_settings.m_nZoomMode = 0;
    ASSERT_NE(nullptr, pView);
    ASSERT_TRUE(pView->GetZoomMode());
    // 3000 x 2000 fitted into the pane needs no scroll bars before the click.
    ASSERT_EQ(0u, pView->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    // The window is painted before the click, so the click's own painting is what gets compared.
    pView->UpdateWindow();

    // A left click in zoom mode zooms in one step about the clicked point; the centre is surely on
    // the picture.
    const CPoint ptClick = pView->GetShownRect().CenterPoint();
    Click(pView, WM_LBUTTONDOWN, MK_LBUTTON, ptClick.x, ptClick.y);
    Click(pView, WM_LBUTTONUP, 0, ptClick.x, ptClick.y);
    ASSERT_EQ(1u, pView->GetZoomLevel());
    // Twice the fitted size overflows the limiting axis and, for this shape, the other axis too,
    // so both bars appear.
    ASSERT_EQ((DWORD)(WS_HSCROLL | WS_VSCROLL), pView->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    // The capture is taken with no message pumping, so it holds only what the click itself drew.
    const std::vector<DWORD> afterClick = WindowPixels(pView);

    // What a full repaint of the window, frame and all, shows: the same.
    pView->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // A full repaint of frame and client must leave exactly the same pixels as the click did.
    const std::vector<DWORD> repainted = WindowPixels(pView);
    ASSERT_EQ(repainted.size(), afterClick.size());
    size_t nDiffering = 0;
    for (size_t i = 0; i < repainted.size(); ++i)
        nDiffering += repainted[i] != afterClick[i];
    EXPECT_EQ(0u, nDiffering);
}

TEST_F(ImageViewTest, ZoomLevelsStopAtZeroAndFive)
{
    // With fitting off, level 0 shows the picture at scale 1.0.
    CQlcScrollView* pView = OpenImage(SolidBmp(8, 8, RGB(1, 2, 3)), FALSE);
    ASSERT_NE(nullptr, pView);
    // Seven steps in each direction are more than the five levels, proving the level stops at both
    // ends.
    for (int i = 0; i < 7; ++i)
        pView->ImageZoomMore(CPoint(1, 1));
    EXPECT_EQ(5u, pView->GetZoomLevel());
    // Level n shows the picture at 2 to the power n, so level 5 is 32 times, and 8 * 32 = 256
    // pixels wide.
    EXPECT_DOUBLE_EQ(32.0, pView->GetScale());
    EXPECT_EQ(8 * 32, pView->GetShownRect().Width());
    for (int i = 0; i < 7; ++i)
        pView->ImageZoomLess(CPoint(1, 1));
    EXPECT_EQ(0u, pView->GetZoomLevel());
    EXPECT_DOUBLE_EQ(1.0, pView->GetScale());
}

TEST_F(ImageViewTest, QuarterTurnsComeBackToTheSamePixels)
{
    // Every pixel different, so a wrong turn shows.
    CQlcScrollView* pView =
        OpenImage(MakeBmp(7, 3, [](int x, int y) { return RGB(x * 30, y * 80, 7); }), FALSE);
    // Channel values run to 180 across and 160 down, so all 21 pixels differ.
    ASSERT_NE(nullptr, pView);
    PLWinBmp original;
    // The display image is copied here, because it is about to change.
    original = pView->GetDisplayImage();

    pView->RotateClockwise();
    // A quarter turn swaps the dimensions, 7 x 3 to 3 x 7, in both the image and its shown
    // rectangle.
    EXPECT_EQ(3, pView->GetDisplayImage().GetWidth());
    EXPECT_EQ(7, pView->GetDisplayImage().GetHeight());
    EXPECT_EQ(3, pView->GetShownRect().Width());
    EXPECT_EQ(7, pView->GetShownRect().Height());
    EXPECT_FALSE(original == pView->GetDisplayImage());
    pView->RotateClockwise();
    pView->RotateClockwise();
    pView->RotateClockwise();
    // Four clockwise quarter turns make a full turn, so the angle returns to 0 and the pixels
    // match the original.
    EXPECT_EQ(0.0, pView->GetRotationAngle());
    EXPECT_TRUE(original == pView->GetDisplayImage());

    pView->RotateClockwise();
    // One turn each way cancels.
    pView->RotateAnticlockwise();
    EXPECT_EQ(0.0, pView->GetRotationAngle());
    EXPECT_TRUE(original == pView->GetDisplayImage());

    // Anticlockwise twice is half a turn, as clockwise twice is.
    pView->RotateAnticlockwise();
    // After two anticlockwise turns, four clockwise ones are a full turn, which must leave the
    // half-turned image unchanged.
    pView->RotateAnticlockwise();
    PLWinBmp half;
    half = pView->GetDisplayImage();
    pView->RotateClockwise();
    pView->RotateClockwise();
    pView->RotateClockwise();
    pView->RotateClockwise();
    EXPECT_TRUE(half == pView->GetDisplayImage());
    // The decoded picture is never touched.
    EXPECT_EQ(7, pView->GetDecodedImage().GetWidth());
}

TEST_F(ImageViewTest, DrawingCentresThePictureOnTheHatchAndReusesTheBackBuffer)
{
    // With fitting off, 40 x 30 is drawn at its own size, smaller than the pane.
    CQlcScrollView* pView = OpenImage(SolidBmp(40, 30, RGB(220, 0, 0)), FALSE);
    ASSERT_NE(nullptr, pView);
    const CSize client = ClientSize(pView);
    ASSERT_GT(client.cx, 100);
    ASSERT_GT(client.cy, 100);

    // The canvas matches the client area. OnDraw is called with no OnPrepareDC; with nothing to
    // scroll, that offset is not needed.
    CCanvas canvas(client.cx, client.cy);
    pView->OnDraw(canvas.DC());
    // The corner shows the hatch (grey lines on white), the centre the picture.
    EXPECT_GT(canvas.Count(0, 0, 16, 16, RGB(192, 192, 192)), 8);
    // No starting fill colour is left in the corner, so the background covers every pixel there.
    EXPECT_EQ(0, canvas.Count(0, 0, 16, 16, RGB(0x12, 0x34, 0x56)));
    // Centring puts the picture's top-left at half the client size minus half the picture. With a
    // 500 x 400 client that is (230, 185).
    EXPECT_EQ(RGB(220, 0, 0), canvas.At(client.cx / 2, client.cy / 2));
    const CRect rcShown = pView->GetShownRect();
    EXPECT_EQ(client.cx / 2 - 20, rcShown.left);
    EXPECT_EQ(client.cy / 2 - 15, rcShown.top);
    // The shown rectangle includes its left and top edges but excludes its right and bottom ones,
    // as the four checks below pin down.
    EXPECT_EQ(RGB(220, 0, 0), canvas.At(rcShown.left, rcShown.top));
    EXPECT_EQ(RGB(220, 0, 0), canvas.At(rcShown.right - 1, rcShown.bottom - 1));
    EXPECT_NE(RGB(220, 0, 0), canvas.At(rcShown.left - 1, rcShown.top));
    EXPECT_NE(RGB(220, 0, 0), canvas.At(rcShown.right, rcShown.bottom));

    // Plain repaints reuse the buffer.
    const int nBuilt = pView->GetRebuildCount();
    pView->OnDraw(canvas.DC());
    pView->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(nBuilt, pView->GetRebuildCount());

    // A zoom step, a new size and changed options build it again.
    pView->ImageZoomMore(CPoint(0, 0));
    EXPECT_EQ(nBuilt + 1, pView->GetRebuildCount());
    pView->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(nBuilt + 1, pView->GetRebuildCount());
    CRect rcWindow;
    pView->GetWindowRect(&rcWindow);
    // Shrinking the window by 20 x 10 forces one rebuild, which UpdateWindow brings about by
    // painting now.
    pView->SetWindowPos(nullptr, 0, 0, rcWindow.Width() - 20, rcWindow.Height() - 10,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pView->UpdateWindow();
    EXPECT_EQ(nBuilt + 2, pView->GetRebuildCount());
    // The registered "Options Changed" message also forces a rebuild.
    pView->SendMessage(::RegisterWindowMessageA("Options Changed"));
    EXPECT_EQ(nBuilt + 3, pView->GetRebuildCount());

    CCanvas zoomed(client.cx, client.cy);
    pView->OnDraw(zoomed.DC());
    // After the zoom step, level 1 shows 40 pixels as 80, even after the resize and options
    // change.
    EXPECT_EQ(80, pView->GetShownRect().Width());
}

TEST_F(ImageViewTest, ZoomClicksFindTheImagePointThroughTheScrollPosition)
{
    // Bigger than the pane both ways.
    CQlcScrollView* pView = OpenImage(SolidBmp(2000, 1600, RGB(9, 9, 9)), FALSE);
    // At scale 1.0, 2000 x 1600 is bigger than the pane both ways, so the picture starts at the
    // client origin and both bars show.
    ASSERT_NE(nullptr, pView);
    ASSERT_NE(0u, pView->GetStyle() & WS_HSCROLL);
    ASSERT_NE(0u, pView->GetStyle() & WS_VSCROLL);

    // Zoom mode off: clicks on the picture do nothing.
    Click(pView, WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    // With zoom mode off, the click changes nothing.
    EXPECT_EQ(0u, pView->GetZoomLevel());

    pView->SetZoomMode(TRUE);
    pView->ScrollToPosition(CPoint(100, 50));
    ASSERT_EQ(CPoint(100, 50), pView->GetDeviceScrollPosition());
    // Client (10, 10) plus scroll (100, 50) is image point (110, 60). Zooming in scrolls so that
    // point at the new scale, (220, 120), sits at the window's top-left.
    Click(pView, WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    Click(pView, WM_LBUTTONUP, 0, 10, 10);
    EXPECT_EQ(1u, pView->GetZoomLevel());
    // Image point (110, 60), at twice the size.
    EXPECT_EQ(CPoint(220, 120), pView->GetDeviceScrollPosition());

    // The right button zooms out about the point under it: (220 + 40) / 2.
    Click(pView, WM_RBUTTONDOWN, MK_RBUTTON, 40, 40);
    // Client (40, 40) plus scroll (220, 120) is (260, 160) at level 1. Halved for level 0, that
    // gives (130, 80).
    EXPECT_EQ(0u, pView->GetZoomLevel());
    EXPECT_EQ(CPoint(130, 80), pView->GetDeviceScrollPosition());

    // A double click zooms twice: its button-down and the double click.
    Click(pView, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0);
    // Level 0, then the button-down takes it to 1 and the double click to 2; the button-up does
    // nothing.
    Click(pView, WM_LBUTTONUP, 0, 0, 0);
    Click(pView, WM_LBUTTONDBLCLK, MK_LBUTTON, 0, 0);
    EXPECT_EQ(2u, pView->GetZoomLevel());
}

TEST_F(ImageViewTest, AZoomClickOnATurnedPictureUsesItsShownWidth)
{
    // 800 x 100 turned is 100 wide and 800 high: taller than the pane.
    CQlcScrollView* pView = OpenImage(SolidBmp(800, 100, RGB(5, 5, 200)), FALSE);
    // A quarter turn makes the 800 x 100 picture 100 wide and 800 high.
    ASSERT_NE(nullptr, pView);
    pView->RotateClockwise();
    ASSERT_EQ(100, pView->GetShownRect().Width());
    ASSERT_LT(ClientSize(pView).cy, 800);
    // The pane is wider than 200, so even doubled the picture needs no horizontal scrolling, and
    // the horizontal position stays 0.
    ASSERT_LT(200, ClientSize(pView).cx);
    pView->SetZoomMode(TRUE);
    const CRect rcShown = pView->GetShownRect();
    // The click is 30 across from the picture's left and 40 down, the picture's top being at 0
    // because it is taller than the pane. Doubled, (30, 40) becomes (60, 80), and only the
    // vertical 80 can be scrolled to.
    Click(pView, WM_LBUTTONDOWN, MK_LBUTTON, rcShown.left + 30, 40);
    EXPECT_EQ(1u, pView->GetZoomLevel());
    // Image point (30, 40): at twice the size, 80 down (no room across).
    EXPECT_EQ(CPoint(0, 80), pView->GetDeviceScrollPosition());

    // Beside the picture nothing happens.
    Click(pView, WM_LBUTTONDOWN, MK_LBUTTON, 2, 40);
    // A click two pixels from the left edge falls left of the centred picture, so the zoom level
    // stays 1.
    EXPECT_EQ(1u, pView->GetZoomLevel());
}

TEST_F(ImageViewTest, ThePictureDrawsWhereTheViewIsScrolled)
{
    // Top half white, bottom half black; rows of red every 100 lines.
    CQlcScrollView* pView = OpenImage(MakeBmp(300, 3000, [](int, int y) {
                                          // Row 0 and every hundredth row are red; the other rows
                                          // are white above row 1500 and black from there on.
                                          return y % 100 == 0 ? RGB(255, 0, 0)
                                                              : (y < 1500 ? RGB(255, 255, 255) : RGB(0, 0, 0));
                                      }),
                                      FALSE);
    ASSERT_NE(nullptr, pView);
    const CSize client = ClientSize(pView);
    // x is the middle column of the 300-wide picture, in client coordinates.
    const int x = pView->GetShownRect().left + 150;
    pView->ScrollToPosition(CPoint(0, 2000));
    ASSERT_EQ(2000, pView->GetDeviceScrollPosition().y);
    CCanvas canvas(client.cx, client.cy);
    // The painting comes with the DC a paint would have: scrolled.
    pView->OnPrepareDC(canvas.DC());
    // With the scroll origin applied, canvas row 0 is picture row 2000, which is red. Row 2001 is
    // black, and canvas row 100 is picture row 2100, red again.
    pView->OnDraw(canvas.DC());
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(x, 0));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(x, 1));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(x, 100));
    // The same canvas is reused, so OnPrepareDC is called again to pick up the new origin. Canvas
    // row 50 is then picture row 1500 (red), with row 1499 white above it and row 1501 black
    // below.
    pView->ScrollToPosition(CPoint(0, 1450));
    pView->OnPrepareDC(canvas.DC());
    pView->OnDraw(canvas.DC());
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(x, 50));
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(x, 49));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(x, 51));
}

TEST_F(ImageViewTest, AThinPictureAtTheHighestZoomDrawsFromAWindowSizedBuffer)
{
    CQlcScrollView* pView = OpenImage(SolidBmp(4, 20000, RGB(0, 200, 100)), FALSE);
    ASSERT_NE(nullptr, pView);
    for (int i = 0; i < 5; ++i)
        pView->ImageZoomMore(CPoint(2, 10000));
    ASSERT_EQ(5u, pView->GetZoomLevel());
    EXPECT_EQ(CSize(128, 640000), pView->GetTotalSize());
    const CSize client = ClientSize(pView);
    // The paint builds the back buffer, which is inspected next.
    pView->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_NE(nullptr, pView->GetBackBuffer());
    BITMAP bm = {};
    // GetObjectA returns 0 on failure. On success it fills in the bitmap's size, which here must
    // be the client size and not the 128 x 640000 picture.
    ASSERT_NE(0, ::GetObjectA(pView->GetBackBuffer(), sizeof(bm), &bm));
    EXPECT_EQ(client.cx, bm.bmWidth);
    EXPECT_EQ(client.cy, bm.bmHeight);

    CCanvas canvas(client.cx, client.cy);
    pView->OnPrepareDC(canvas.DC());
    pView->OnDraw(canvas.DC());
    const CRect rcShown = pView->GetShownRect();
    // The picture's columns are filled at the middle row and at its left edge, and the column just
    // outside stays unpainted.
    EXPECT_EQ(128, rcShown.Width());
    EXPECT_EQ(RGB(0, 200, 100), canvas.At(rcShown.left + 64, client.cy / 2));
    EXPECT_EQ(RGB(0, 200, 100), canvas.At(rcShown.left, 0));
    EXPECT_NE(RGB(0, 200, 100), canvas.At(rcShown.left - 1, 0));
}

TEST_F(ImageViewTest, APictureThatDoesNotDecodeGivesTheLoadWarning)
{
    for (const std::string& bytes :
         { std::string("this is not a picture of any kind at all, only words"),
           // A BMP header that promises far more than follows.
           SolidBmp(100, 100, RGB(1, 1, 1)).substr(0, 80),
           // Nothing at all.
           std::string() })
    {
        // The cut BMP keeps its 54 header bytes and 26 pixel bytes, of the 300 * 100 = 30000 the
        // header promises.
        CNotebookBuilder builder;
        builder.Node(QLC_NODE_IMAGE, "Broken", 0, bytes);
        CQuillcrestDoc* pDoc = OpenBuilt(builder);
        ASSERT_NE(nullptr, pDoc);
        CChildFrame* pFrame = FrameOf(pDoc);
        // Messages left over from opening are dropped, so only those from DisplayNode are counted.
        TakeMessages();
        EXPECT_FALSE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Broken")));
        const std::vector<std::string> messages = TakeMessages();
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ("Warning: Could not load node data.", messages[0]);
        // A failed load leaves no image view; the frame falls back to its blank view with no node
        // shown.
        EXPECT_EQ(nullptr, pFrame->GetScrollView());
        EXPECT_EQ(pFrame->GetBlankView(), pFrame->GetContentView());
        EXPECT_EQ(CChildFrame::kNoNode, pFrame->GetShownNodeId());
        // Each notebook is closed before the next bad input is tried.
        pDoc->OnCloseDocument();
    }
}

TEST_F(ImageViewTest, AnEncryptedPictureOpensWithItsPassword)
{
    // Encryption support must load before an encrypted node can be built.
    ASSERT_TRUE(app.m_cryptHandler.Load());
    CNotebookBuilder builder;
    builder.Encrypt(builder.Node(QLC_NODE_IMAGE, "Secret", 0, SolidBmp(5, 6, RGB(3, 4, 5))), "pw");
    CQuillcrestDoc* pDoc = OpenBuilt(builder);
    ASSERT_NE(nullptr, pDoc);
    // The scripted dialogs answer the password prompt that DisplayNode raises, for as long as this
    // object lives.
    CScriptedDialogs passwords(TypePassword("pw"));
    CChildFrame* pFrame = FrameOf(pDoc);
    ASSERT_TRUE(pFrame->DisplayNode(TRUE, NodeIdByName(pDoc, "Secret")));
    ASSERT_NE(nullptr, pFrame->GetScrollView());
    // A height of 6 shows the picture was decrypted and then decoded.
    EXPECT_EQ(6, pFrame->GetScrollView()->GetDecodedImage().GetHeight());
}

TEST_F(ImageViewTest, ASmoothShrinkDrawsTheRightPartsWhenScrolled)
{
    // Smooth (bilinear) resizing is turned on for this test and put back at its end.
    app.m_settings.m_nResizeBilinear = 1;
    // The left third red, the rest blue: a turned or shifted part shows.
    CQlcScrollView* pView = OpenImage(MakeBmp(3000, 1000, [](int x, int) {
                                          return x < 1000 ? RGB(255, 0, 0) : RGB(0, 0, 255);
                                      }),
                                      TRUE);
    ASSERT_NE(nullptr, pView);
    // A fitted 3000-wide picture is under half size in a pane narrower than 1500.
    ASSERT_LT(pView->GetScale(), 0.5);
    const CSize client = ClientSize(pView);
    CCanvas canvas(client.cx, client.cy);
    pView->OnDraw(canvas.DC());
    const CRect rcShown = pView->GetShownRect();
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(rcShown.left + 2, rcShown.CenterPoint().y));
    // The std::min keeps the sample inside the canvas even if the shown rectangle reaches past the
    // client area.
    EXPECT_EQ(RGB(0, 0, 255), canvas.At(std::min<int>(rcShown.right, client.cx) - 3, rcShown.CenterPoint().y));

    // Twice the fitted size is still a shrink, now with scroll bars.
    pView->ImageZoomMore(CPoint(0, 0));
    ASSERT_LT(pView->GetScale(), 1.0);
    ASSERT_NE(0u, pView->GetStyle() & WS_HSCROLL);
    const int cxTotal = pView->GetTotalSize().cx;
    // Scrolling to the total width ends at the furthest position allowed, the right edge.
    pView->ScrollToPosition(CPoint(cxTotal, 0));
    const CSize scrolled = ClientSize(pView);
    CCanvas right(scrolled.cx, scrolled.cy);
    pView->OnPrepareDC(right.DC());
    pView->OnDraw(right.DC());
    // Scrolled to the far right: only blue shows.
    const int y = pView->GetShownRect().CenterPoint().y - pView->GetDeviceScrollPosition().y;
    EXPECT_EQ(RGB(0, 0, 255), right.At(2, y));
    EXPECT_EQ(RGB(0, 0, 255), right.At(scrolled.cx - 3, y));
    // Back at the left edge, the red third shows at column 2 again.
    pView->ScrollToPosition(CPoint(0, 0));
    pView->OnPrepareDC(right.DC());
    pView->OnDraw(right.DC());
    EXPECT_EQ(RGB(255, 0, 0), right.At(2, y));
    app.m_settings.m_nResizeBilinear = 0;
}

TEST_F(ImageViewTest, TabGoesBetweenTheTreeAndThePicture)
{
    CQlcScrollView* pView = OpenImage(SolidBmp(20, 20, RGB(1, 1, 1)), TRUE);
    ASSERT_NE(nullptr, pView);
    CQlcTreeCtrl* pTree = m_pFrame->GetTreeCtrl();
    pTree->SetFocus();
    // Tab moves the focus from the tree to the picture, and from the picture back to the tree.
    PressKey(*pTree, VK_TAB);
    EXPECT_EQ(pView->m_hWnd, ::GetFocus());
    PressKey(*pView, VK_TAB);
    EXPECT_EQ(pTree->m_hWnd, ::GetFocus());
}

TEST_F(ImageViewTest, TheZoomCursorShowsOnlyOverThePictureInZoomMode)
{
    CQlcScrollView* pView = OpenImage(SolidBmp(60, 40, RGB(1, 1, 1)), FALSE);
    ASSERT_NE(nullptr, pView);
    // The zoom cursor is loaded from the program's own resources, to compare cursor handles.
    const HCURSOR hZoom = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_ZOOM_CURSOR));
    ASSERT_NE(nullptr, hZoom);
    CPoint ptCentre = pView->GetShownRect().CenterPoint();
    pView->ClientToScreen(&ptCentre);
    ::SetCursorPos(ptCentre.x, ptCentre.y);
    // WM_SETCURSOR carries only the hit-test code and the triggering message, so the view has to
    // find the pointer from the real cursor position set above.
    const LPARAM lHit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);

    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // The cursor was set to the arrow first, so a zoom cursor left from earlier cannot make this
    // pass; outside zoom mode it must not be the zoom cursor.
    pView->SendMessage(WM_SETCURSOR, (WPARAM)pView->m_hWnd, lHit);
    EXPECT_NE(hZoom, ::GetCursor());

    pView->SetZoomMode(TRUE);
    // In zoom mode over the picture, the view handles the message (returning TRUE) and shows the
    // zoom cursor.
    EXPECT_TRUE(pView->SendMessage(WM_SETCURSOR, (WPARAM)pView->m_hWnd, lHit));
    EXPECT_EQ(hZoom, ::GetCursor());

    // Off the picture the zoom cursor goes again.
    CPoint ptCorner(1, 1);
    // Client (1, 1) lies outside the centred 60 x 40 picture.
    pView->ClientToScreen(&ptCorner);
    ::SetCursorPos(ptCorner.x, ptCorner.y);
    pView->SendMessage(WM_SETCURSOR, (WPARAM)pView->m_hWnd, lHit);
    EXPECT_NE(hZoom, ::GetCursor());
}

TEST_F(ImageViewTest, OnAPageThePictureIsCentredAtTheWindowsScaleWithoutBackground)
{
    CQlcScrollView* pView = OpenImage(SolidBmp(50, 30, RGB(0, 90, 180)), FALSE);
    ASSERT_NE(nullptr, pView);
    // Level 1 doubles 50 x 30 to 100 x 60, the size expected on the page.
    pView->ImageZoomMore(CPoint(0, 0));
    // A memory DC stands in for the printer: its page is the screen's size.
    HDC hScreen = ::GetDC(nullptr);
    // The page takes the screen's size in pixels.
    const int cxPage = ::GetDeviceCaps(hScreen, HORZRES);
    const int cyPage = ::GetDeviceCaps(hScreen, VERTRES);
    ::ReleaseDC(nullptr, hScreen);
    CCanvas page(cxPage, cyPage);
    const int nBuilt = pView->GetRebuildCount();
    const CRect rcScreen = pView->GetShownRect();
    // Drawing for print (TRUE) centres the picture on the page at the window's scale. On a 1920 x
    // 1080 page, 100 x 60 lands at (910, 510) to (1010, 570).
    pView->DrawImage(page.DC(), TRUE);
    // Neither the back buffer nor the window's picture place changes.
    EXPECT_EQ(nBuilt, pView->GetRebuildCount());
    EXPECT_EQ(rcScreen, pView->GetShownRect());
    const CRect rcShown(cxPage / 2 - 50, cyPage / 2 - 30, cxPage / 2 + 50, cyPage / 2 + 30);
    EXPECT_EQ(RGB(0, 90, 180), page.At(rcShown.left, rcShown.top));
    EXPECT_EQ(RGB(0, 90, 180), page.At(rcShown.right - 1, rcShown.bottom - 1));
    // Nothing but the picture is drawn.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), page.At(0, 0));
    // The starting fill colour remains around the picture, so no background or hatch is drawn on
    // the page.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), page.At(rcShown.left - 1, rcShown.top));
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), page.At(rcShown.right, rcShown.bottom));
}

namespace {

// Counts a page's records that draw a bitmap.
int CALLBACK CountBitmapRecords(HDC, HANDLETABLE*, const ENHMETARECORD* pRecord, int, LPARAM lParam)
{
    // lParam points to the caller's counter, which is incremented for each of these four
    // bitmap-drawing record types.
    switch (pRecord->iType)
    {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE:
        ++*reinterpret_cast<int*>(lParam);
        break;
    }
    // A nonzero return keeps the enumeration going through the whole page.
    return 1;
}

} // namespace

TEST_F(ImageViewTest, PrintPreviewFromTheTreeShowsThePictureOnOnePage)
{
    CQlcScrollView* pView = OpenImage(SolidBmp(50, 30, RGB(0, 90, 180)), FALSE);
    ASSERT_NE(nullptr, pView);
    CDisplayPrinter printer;
    // With the tree focused, both print commands are still enabled and print the shown picture.
    m_pFrame->GetTreeCtrl()->SetFocus();
    EXPECT_EQ(1, QueryCommand(m_pFrame, ID_FILE_PRINT_PREVIEW).nEnabled);
    EXPECT_EQ(1, QueryCommand(m_pFrame, ID_FILE_PRINT).nEnabled);

    m_pMainFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    PumpMessages();
    EXPECT_TRUE(TakeMessages().empty());
    CPrintPreviewWnd* pPreview = FindPrintPreview();
    ASSERT_NE(nullptr, pPreview);
    EXPECT_EQ(1u, pPreview->GetCurrentPage());
    // A disabled Next button means the preview has exactly one page.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(pPreview->GetToolBar(), AFX_ID_PREVIEW_NEXT)));
    int nBitmaps = 0;
    ::EnumEnhMetaFile(nullptr, pPreview->GetPageMetafile(1), CountBitmapRecords, &nBitmaps, nullptr);
    // The enumeration here takes no DC, so it only walks the page's records; at least one must
    // draw a bitmap.
    EXPECT_GE(nBitmaps, 1);

    ClickPreviewButton(pPreview, AFX_ID_PREVIEW_CLOSE);
    EXPECT_EQ(nullptr, FindPrintPreview());
    // Closing the preview brings back the same image view, and the notebook stays unmodified.
    EXPECT_EQ(pView, m_pFrame->GetScrollView());
    EXPECT_FALSE(m_pDoc->IsModified());
}
