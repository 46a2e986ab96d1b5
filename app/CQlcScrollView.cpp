/*
 * Shows an image note in a scrolling view. LoadNode decodes the node's payload into m_bmpDecoded
 * and keeps a 32-bit display copy in m_bmpDisplay. ApplyRotation rebuilds that copy from the
 * decoded image, and a fit factor times a power-of-two zoom level gives the drawn size.
 * DoZoomUpdate turns that size into scroll sizes, and DrawImage centres the picture and paints it
 * through a kept back buffer, with an optional cached bilinear shrink. m_bLoaded gates drawing,
 * sizing and clicks, and the m_rcShown rectangle written by each screen paint is what the zoom
 * clicks and the cursor test against.
 */
#include "app/CQlcScrollView.h"

#include "app/CChildFrame.h"
#include "app/CQlcApp.h"
#include "app/res/Resource.h"

#include "core/CLog.h"
#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"
#include "core/CQlcStatus.h"
#include "core/CQuillcrestDoc.h"

#include "framework/base/CException.h"
#include "framework/docview/CPrintInfo.h"
#include "framework/gdi/CDC.h"
#include "framework/gdi/CScopedDC.h"
#include "framework/gdi/CScopedGdiObject.h"
#include "framework/gdi/CScopedSelect.h"

#include "imaging/PLAnyPicDecoder.h"
#include "imaging/PLFilterResizeBilinear.h"
#include "imaging/PLFilterRotate90.h"
#include "imaging/PLTextException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

IMPLEMENT_DYNCREATE(CQlcScrollView, CScrollView)

namespace {

// Pi here is only used to build the quarter turn and to wrap angles in NormaliseAngle.
const double kPi = 3.14159265358979323846;
const double kQuarterTurn = kPi / 2;
// Registered by name, the same message the main frame sends.
const UINT s_nOptionsChangedMsg = ::RegisterWindowMessageA("Options Changed");

} // namespace

// Presses and double-clicks of both buttons go to OnZoomClick, which ends by handing the message
// to the default handling.
BEGIN_MESSAGE_MAP(CQlcScrollView, CScrollView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_LBUTTONDOWN, OnZoomClick)
    ON_MESSAGE(WM_LBUTTONDBLCLK, OnZoomClick)
    ON_MESSAGE(WM_RBUTTONDOWN, OnZoomClick)
    ON_MESSAGE(WM_RBUTTONDBLCLK, OnZoomClick)
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_REGISTERED_MESSAGE(s_nOptionsChangedMsg, OnOptionsChanged)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CQlcScrollView::CQlcScrollView()
    : m_bZoomMode(FALSE), m_bLoaded(FALSE), m_bInUpdate(FALSE), m_dFitFactor(1.0), m_nFitAvail(1),
      m_nFitImage(1), m_nZoomLevel(0),
      m_bScrollToPoint(FALSE), m_ptZoom(0, 0), m_hZoomCursor(nullptr), m_dRotationAngle(0.0),
      m_dAppliedAngle(0.0), m_hBackBuffer(nullptr), m_rcBackBuffer(0, 0, 0, 0), m_ptBackBuffer(0, 0),
      m_rcShown(0, 0, 0, 0), m_nRebuildCount(0)
{
    // Each new view starts in the zoom mode the program holds.
    if (CQlcApp* pApp = QlcGetApp())
        m_bZoomMode = pApp->m_settings.m_nZoomMode != 0;
}

// The back buffer is a GDI bitmap the view created itself, so it is deleted here.
CQlcScrollView::~CQlcScrollView()
{
    DeleteBackBuffer();
}

// Emptying m_rcBackBuffer as well makes the next DrawImage see a mismatch and paint the buffer
// afresh.
void CQlcScrollView::DeleteBackBuffer()
{
    if (m_hBackBuffer != nullptr)
        ::DeleteObject(m_hBackBuffer);
    m_hBackBuffer = nullptr;
    m_rcBackBuffer.SetRectEmpty();
}

// ---------------------------------------------------------------------------
// Loading

BOOL CQlcScrollView::LoadNode(CQuillcrestDoc* pDoc, DWORD dwNodeId, BOOL /*bPasswordKnown*/,
                              LPCSTR /*lpszPassword*/)
{
    CQlcStatus status;
    status.SetText(AfxLoadText(IDS_STATUS_LOADING_IMAGE));
    // Cleared first so that any failed load leaves a view that draws nothing and ignores sizing
    // and clicks.
    m_bLoaded = FALSE;
    CQlcNode node(pDoc, dwNodeId);
    if (!node.IsValid())
        return FALSE;
    try
    {
        // The node's remembered password (set when it was entered) opens an
        // encrypted payload.
        CQlcNodeData* pData = node.GetDataForRead();
        const DWORD dwSize = node.GetPlainSize();
        // Zero-length payloads are refused, and so are sizes beyond INT_MAX, because the decoder
        // is given the length as an int.
        if (pData == nullptr || pData->IsDamaged() || dwSize == 0 || dwSize > (DWORD)INT_MAX)
            return FALSE;
        std::vector<BYTE> buffer(dwSize);
        DWORD dwRead = 0;
        // Read in pieces of at most 1 MiB (1 << 20 bytes); a Get that returns 0 ends the loop
        // early, so dwRead can be less than dwSize.
        while (dwRead < dwSize)
        {
            const UINT n = pData->Get(buffer.data() + dwRead, (UINT)std::min<DWORD>(dwSize - dwRead, 1u << 20));
            if (n == 0)
                break;
            dwRead += n;
        }
        // A short read is still decoded as long as something was read and the data is not marked
        // damaged afterwards.
        if (dwRead == 0 || pData->IsDamaged())
            return FALSE;

        PLAnyPicDecoder decoder;
        decoder.DecodeMemory(buffer.data(), (int)dwRead, &m_bmpDecoded);
        // The buffer goes before the display copy is made.
        std::vector<BYTE>().swap(buffer);
        m_bmpDisplay.CopyAtDepth(m_bmpDecoded, 32);
    }
    catch (PLTextException& e)
    {
        // On any of these failures m_bLoaded stays FALSE, so the view shows nothing for this node.
        g_log.WriteLine(CString("WARNING: An image node could not be decoded: ") + e.GetText());
        return FALSE;
    }
    catch (CException&)
    {
        g_log.WriteLine("WARNING: An image node could not be read.");
        return FALSE;
    }
    catch (std::exception&)
    {
        g_log.WriteLine("WARNING: An image node could not be shown (out of memory).");
        return FALSE;
    }
    // Both angles start at zero, so ApplyRotation does nothing until the user turns the picture;
    // the cached shrink belonged to the previous picture.
    m_dRotationAngle = 0.0;
    m_dAppliedAngle = 0.0;
    m_pResized.reset();
    // A new picture is fitted to the window afresh.
    ResetFitFactor();
    m_bLoaded = TRUE;
    DoZoomUpdate();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Fitting and zooming

double CQlcScrollView::GetFitFactor(int cxAvail, int cyAvail, int cxImage, int cyImage)
{
    // Any non-positive dimension gives 0.0; a picture that already fits gives 1.0, so it is never
    // enlarged to fit; otherwise the tighter of the two ratios wins.
    if (cxAvail <= 0 || cyAvail <= 0 || cxImage <= 0 || cyImage <= 0)
        return 0.0;
    if (cxImage <= cxAvail && cyImage <= cyAvail)
        return 1.0;
    return std::min((double)cxAvail / cxImage, (double)cyAvail / cyImage);
}

// Besides the factor, the ratio is kept as an integer pair (m_nFitAvail over m_nFitImage) so
// ScaledLength can scale exactly in integers; a zero factor becomes 0 over 1, which scales every
// length to 0.
void CQlcScrollView::SetFitFactor(int cxAvail, int cyAvail, int cxImage, int cyImage)
{
    m_dFitFactor = GetFitFactor(cxAvail, cyAvail, cxImage, cyImage);
    if (m_dFitFactor == 0.0)
    {
        m_nFitAvail = 0;
        m_nFitImage = 1;
    }
    else if (m_dFitFactor == 1.0)
    {
        m_nFitAvail = m_nFitImage = 1;
    }
    else if ((LONGLONG)cxAvail * cyImage <= (LONGLONG)cyAvail * cxImage)
    {
        // The width is what limits.
        m_nFitAvail = cxAvail;
        // The cross products are taken in 64 bits. With 800x600 available and a 1600x900 picture,
        // 800*900 = 720000 is at most 600*1600 = 960000, so the ratio kept is 800/1600.
        m_nFitImage = cxImage;
    }
    else
    {
        m_nFitAvail = cyAvail;
        m_nFitImage = cyImage;
    }
}

// A factor of 1.0 also tells DoZoomUpdate to measure the window again, so it acts as "not yet
// fitted".
void CQlcScrollView::ResetFitFactor()
{
    m_dFitFactor = 1.0;
    m_nFitAvail = m_nFitImage = 1;
}

// Measured by the window rectangle, while OnSize passes the client size.
void CQlcScrollView::UpdateFitFactor()
{
    if (m_hWnd == nullptr)
        return;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    SetFitFactor(rcWindow.Width(), rcWindow.Height(), m_bmpDisplay.GetWidth(), m_bmpDisplay.GetHeight());
}

// The fit applies only when scale-to-fit is on, or when there is no application object; each zoom
// level doubles the result. A fit of 0.5 at zoom level 2 gives 2.0. DrawImage uses it only to tell
// whether the picture is being shrunk.
double CQlcScrollView::GetScale() const
{
    const CQlcApp* pApp = QlcGetApp();
    const BOOL bFit = pApp == nullptr || pApp->m_settings.m_nImageScaleToFit != 0;
    return (bFit ? m_dFitFactor : 1.0) * (double)(1u << m_nZoomLevel);
}

// Shifts first, then applies the integer fit ratio, all in 64 bits, and clamps to the int range. A
// 1600-pixel side at zoom level 1 with a fit of 800/1600 gives 3200*800/1600 = 1600; with
// scale-to-fit off it gives 3200.
int CQlcScrollView::ScaledLength(int nLength) const
{
    const CQlcApp* pApp = QlcGetApp();
    const BOOL bFit = pApp == nullptr || pApp->m_settings.m_nImageScaleToFit != 0;
    LONGLONG llScaled = (LONGLONG)nLength << m_nZoomLevel;
    if (bFit)
        llScaled = llScaled * m_nFitAvail / m_nFitImage;
    return llScaled > INT_MAX ? INT_MAX : llScaled < INT_MIN ? INT_MIN : (int)llScaled;
}

void CQlcScrollView::DoZoomUpdate()
{
    if (m_hWnd == nullptr)
        return;
    // SetScrollSizes can add or remove scroll bars and so resize the client area; while this flag
    // is set, OnSize does not refit and call back in here.
    m_bInUpdate = TRUE;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    if (m_bLoaded && rcWindow.Width() != 0 && rcWindow.Height() != 0)
    {
        // A factor other than 1.0 was set by OnSize or an earlier fit and is kept; 1.0 is measured
        // again.
        if (m_dFitFactor == 1.0)
            UpdateFitFactor();
        SetRedraw(FALSE);
        const int cxScaled = ScaledLength(m_bmpDisplay.GetWidth());
        const int cyScaled = ScaledLength(m_bmpDisplay.GetHeight());
        // A scroll range is set only when the scaled picture is larger than the window in either
        // direction; otherwise the range is zero and DrawImage centres the picture.
        if (cxScaled > rcWindow.Width() || cyScaled > rcWindow.Height())
        {
            SetScrollSizes(MM_TEXT, CSize(cxScaled, cyScaled));
            // After a zoom click, the clicked image point, scaled to the new level, becomes the
            // scroll position; the flag is cleared only here, so when the picture fits it stays
            // set until a later update that scrolls.
            if (m_bScrollToPoint)
            {
                ScrollToPosition(CPoint(ScaledLength(m_ptZoom.x), ScaledLength(m_ptZoom.y)));
                m_bScrollToPoint = FALSE;
            }
        }
        else
        {
            SetScrollSizes(MM_TEXT, CSize(0, 0));
        }
        SetRedraw(TRUE);
        Invalidate();
    }
    m_bInUpdate = FALSE;
}

void CQlcScrollView::Invalidate()
{
    // An empty m_rcBackBuffer never equals a real client rectangle, so the next paint rebuilds the
    // buffer.
    m_rcBackBuffer.SetRectEmpty();
    // The frame too: scroll bars that came or went while redraw was off
    // were never drawn, and their place still shows the old picture.
    if (m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_FRAME);
}

// ptImage is in display-image pixels, as ImageHitTest computes it; at kMaxZoomLevel the level
// stays the same but the view still scrolls to the point.
void CQlcScrollView::ImageZoomMore(CPoint ptImage)
{
    if (m_nZoomLevel < kMaxZoomLevel)
        ++m_nZoomLevel;
    m_ptZoom = ptImage;
    m_bScrollToPoint = TRUE;
    ::OutputDebugStringA("Calling DoZoomUpdate from ImageZoomMore\n");
    DoZoomUpdate();
}

// Level 0 is the floor, so zooming out never goes below the fitted or natural size.
void CQlcScrollView::ImageZoomLess(CPoint ptImage)
{
    if (m_nZoomLevel > 0)
        --m_nZoomLevel;
    m_ptZoom = ptImage;
    m_bScrollToPoint = TRUE;
    DoZoomUpdate();
}

// ---------------------------------------------------------------------------
// Rotation

double CQlcScrollView::NormaliseAngle(double dAngle)
{
    // Whole quarter turns only: sums of pi/2 never drift from 0, pi/2, pi.
    double dTurns = std::round(dAngle / kQuarterTurn);
    double dSnapped = dTurns * kQuarterTurn;
    // Snapped to the nearest whole quarter turn, then wrapped into the range -pi to pi: three
    // quarter turns (3*pi/2) become -pi/2. Depending on the direction of the turns, a half turn
    // can end up as pi or as -pi.
    if (dSnapped > kPi + 1e-9)
        dSnapped -= 2 * kPi;
    else if (dSnapped < -kPi - 1e-9)
        dSnapped += 2 * kPi;
    // Rounding again gives an exact multiple of the quarter turn, and zero turns return a plain
    // 0.0, so the equality tests in ApplyRotation and DrawScaledPart's callers compare exact
    // values.
    dTurns = std::round(dSnapped / kQuarterTurn);
    return dTurns == 0 ? 0.0 : dTurns * kQuarterTurn;
}

// Turning can swap the width and height, so the scroll sizes are worked out again after the new
// display image is made.
void CQlcScrollView::RotateClockwise()
{
    m_dRotationAngle = NormaliseAngle(m_dRotationAngle + kQuarterTurn);
    ApplyRotation();
    DoZoomUpdate();
}

void CQlcScrollView::RotateAnticlockwise()
{
    m_dRotationAngle = NormaliseAngle(m_dRotationAngle - kQuarterTurn);
    ApplyRotation();
    DoZoomUpdate();
}

void CQlcScrollView::ApplyRotation()
{
    // Does nothing until the requested angle differs from the one already in m_bmpDisplay.
    if (!m_bLoaded || m_dRotationAngle == m_dAppliedAngle)
        return;
    try
    {
        // Always from the decoded image: turns never add up errors.
        m_bmpDisplay.CopyAtDepth(m_bmpDecoded, 32);
        if (m_dRotationAngle != 0.0)
        {
            // Given the angle and an opaque white pixel, and applied to m_bmpDisplay in place.
            PLFilterRotate90 rotate(m_dRotationAngle, PLPixel32(255, 255, 255, 255));
            rotate.Apply(&m_bmpDisplay, &m_bmpDisplay);
        }
        m_dAppliedAngle = m_dRotationAngle;
    }
    catch (PLTextException&)
    {
        // Out of memory: the picture stays as it was shown before.
        g_log.WriteLine("WARNING: An image could not be rotated.");
        // The requested angle falls back to the applied one, so the next call does not retry the
        // same failed rotation.
        m_dRotationAngle = m_dAppliedAngle;
        return;
    }
    // A quarter turn swaps the dimensions, so the cached shrink is dropped and the fit is measured
    // again.
    m_pResized.reset();
    UpdateFitFactor();
}

// ---------------------------------------------------------------------------
// Drawing

void CQlcScrollView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    // There is no scroll range until a picture is loaded and DoZoomUpdate sizes it.
    SetScrollSizes(MM_TEXT, CSize(0, 0));
}

void CQlcScrollView::OnDraw(CDC* pDC)
{
    DrawImage(pDC, FALSE);
}

// The picture always prints on a single page.
BOOL CQlcScrollView::OnPreparePrinting(CPrintInfo* pInfo)
{
    pInfo->SetMinPage(1);
    pInfo->SetMaxPage(1);
    return DoPreparePrinting(pInfo);
}

void CQlcScrollView::OnPrint(CDC* pDC, CPrintInfo* /*pInfo*/)
{
    DrawImage(pDC, TRUE);
}

void CQlcScrollView::DrawScaledPart(HDC hDC, int x, int y, int cx, int cy, const CRect& rcClip, BOOL bBilinear)
{
    // Draws the picture scaled to cx by cy at (x, y), limited to rcClip; the source is
    // m_bmpDisplay unless a smooth shrink of exactly that size is available.
    const PLWinBmp* pSource = &m_bmpDisplay;
    if (bBilinear)
    {
        // The shrink is made once per size and kept for the repaints that
        // scrolling asks for.
        if (m_pResized == nullptr || m_pResized->GetWidth() != cx || m_pResized->GetHeight() != cy)
        {
            CQlcStatus status;
            status.SetText(AfxLoadText(IDS_STATUS_RESIZING_IMAGE));
            // The old shrink is dropped before the new one is built, so a failure leaves it null
            // and the picture is stretched from m_bmpDisplay instead.
            m_pResized.reset();
            try
            {
                std::unique_ptr<PLWinBmp> pResized(new PLWinBmp);
                PLFilterResizeBilinear resize(cx, cy);
                resize.Apply(&m_bmpDisplay, pResized.get());
                m_pResized = std::move(pResized);
            }
            catch (PLTextException&)
            {
                // Too big to shrink smoothly: drawn stretched instead.
            }
            catch (std::bad_alloc&)
            {
            }
        }
        if (m_pResized != nullptr)
            pSource = m_pResized.get();
    }
    const int cxSource = pSource->GetWidth();
    const int cySource = pSource->GetHeight();
    // An empty source or an empty target draws nothing.
    if (cxSource <= 0 || cySource <= 0 || cx <= 0 || cy <= 0)
        return;

    // Only the part of the picture inside the clip is handed to GDI: a
    // picture zoomed far beyond the window never makes a bitmap of its size.
    const LONGLONG left = std::max<LONGLONG>(x, rcClip.left);
    const LONGLONG top = std::max<LONGLONG>(y, rcClip.top);
    const LONGLONG right = std::min<LONGLONG>((LONGLONG)x + cx, rcClip.right);
    const LONGLONG bottom = std::min<LONGLONG>((LONGLONG)y + cy, rcClip.bottom);
    // Nothing to draw when the picture and the clip do not overlap.
    if (left >= right || top >= bottom)
        return;
    // Source pixels that cover the part, and where they land.
    const LONGLONG sx0 = (left - x) * cxSource / cx;
    const LONGLONG sy0 = (top - y) * cySource / cy;
    // The first source pixel rounds down and the last rounds up (capped at the source size), so
    // the partly covered pixels at both edges are drawn.
    const LONGLONG sx1 = std::min<LONGLONG>(((right - x) * cxSource + cx - 1) / cx, cxSource);
    const LONGLONG sy1 = std::min<LONGLONG>(((bottom - y) * cySource + cy - 1) / cy, cySource);
    // With x = 0, cx = 200, a 100-pixel source and a clip from 51 to 151: sx0 = 25, sx1 = 76, and
    // the source lands from dx0 = 50 to dx1 = 152, covering the clip with whole source pixels.
    const LONGLONG dx0 = x + sx0 * cx / cxSource;
    const LONGLONG dy0 = y + sy0 * cy / cySource;
    const LONGLONG dx1 = x + (sx1 * cx + cxSource - 1) / cxSource;
    const LONGLONG dy1 = y + (sy1 * cy + cySource - 1) / cySource;
    ::SetStretchBltMode(hDC, COLORONCOLOR);
    // The source rectangle of a bottom-up DIB counts its lines from the bottom.
    ::StretchDIBits(hDC, (int)dx0, (int)dy0, (int)(dx1 - dx0), (int)(dy1 - dy0), (int)sx0,
                    (int)(cySource - sy1), (int)(sx1 - sx0), (int)(sy1 - sy0), pSource->GetBits(),
                    reinterpret_cast<const BITMAPINFO*>(pSource->GetBitmapInfo()), DIB_RGB_COLORS, SRCCOPY);
}

// rcPicture is in drawing-surface coordinates; taking away ptOrigin and adding rcTarget's corner
// maps it into the DC being drawn on. Into the back buffer (target at 0,0, origin at the scroll
// position) that is the position minus the scroll; onto the screen (target at the scroll position)
// it stays in surface coordinates.
void CQlcScrollView::PaintPicture(HDC hDC, const CRect& rcTarget, CPoint ptOrigin, BOOL bBackground,
                                  BOOL bBilinear, const CRect& rcPicture)
{
    if (bBackground)
    {
        CScopedGdiObject<HBRUSH> brush(::CreateHatchBrush(HS_DIAGCROSS, RGB(192, 192, 192)));
        // The hatch lines up with the drawing surface, not with the window.
        ::SetBrushOrgEx(hDC, -ptOrigin.x & 7, -ptOrigin.y & 7, nullptr);
        // If the hatch brush could not be made, the background is plain white.
        if (brush.Get() != nullptr)
            ::FillRect(hDC, rcTarget, brush);
        else
            ::FillRect(hDC, rcTarget, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    }
    else
    {
        ::SetBkMode(hDC, TRANSPARENT);
    }
    DrawScaledPart(hDC, rcPicture.left - ptOrigin.x + rcTarget.left, rcPicture.top - ptOrigin.y + rcTarget.top,
                   rcPicture.Width(), rcPicture.Height(), rcTarget, bBilinear);
}

void CQlcScrollView::DrawImage(CDC* pDC, BOOL bPrinter)
{
    if (!m_bLoaded || pDC == nullptr)
        return;
    // Any pending rotation is applied before the sizes are measured.
    ApplyRotation();

    CRect rcTarget;
    if (bPrinter)
        rcTarget.SetRect(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
    else
        GetClientRect(&rcTarget);

    const double dScale = GetScale();
    const BOOL bShrinking = dScale < 1.0;
    const CQlcApp* pApp = QlcGetApp();
    // Smooth shrinking is used only when the picture is drawn smaller than its size and the
    // setting is on.
    const BOOL bBilinear = bShrinking && pApp != nullptr && pApp->m_settings.m_nResizeBilinear != 0;
    const int cxTarget = rcTarget.Width();
    const int cyTarget = rcTarget.Height();
    if (cxTarget <= 0 || cyTarget <= 0)
        return;
    const int cxScaled = ScaledLength(m_bmpDisplay.GetWidth());
    const int cyScaled = ScaledLength(m_bmpDisplay.GetHeight());
    // A picture that covers the whole target needs no background.
    const BOOL bBackground = !bPrinter && !(cxScaled > cxTarget && cyScaled > cyTarget);

    // Each half is rounded separately: a 501-pixel picture in an 800-pixel target starts at 400 -
    // 250 = 150; a picture wider than the target starts at 0.
    const int x = cxTarget > cxScaled ? cxTarget / 2 - cxScaled / 2 : 0;
    const int y = cyTarget > cyScaled ? cyTarget / 2 - cyScaled / 2 : 0;
    const CRect rcPicture(x, y, x + cxScaled, y + cyScaled);

    if (bPrinter)
    {
        // The screen's shown rectangle stays: zoom clicks keep using it.
        PaintPicture(pDC->GetSafeHdc(), rcTarget, CPoint(0, 0), FALSE, bBilinear, rcPicture);
        return;
    }
    // Kept for IsOverImage and ImageHitTest, in drawing-surface coordinates.
    m_rcShown = rcPicture;

    // The back buffer holds the visible part of the drawing surface: the
    // client area at the current scroll position.
    const CPoint ptScroll = GetDeviceScrollPosition();
    CScopedDC dcMem = CScopedDC::Compatible(pDC->GetSafeHdc());
    // Repaints with the same client size and scroll position just copy the kept buffer; scrolling,
    // resizing or Invalidate makes it paint again.
    const BOOL bRebuild = m_hBackBuffer == nullptr || m_rcBackBuffer != rcTarget || m_ptBackBuffer != ptScroll;
    if (bRebuild)
    {
        DeleteBackBuffer();
        m_hBackBuffer = ::CreateCompatibleBitmap(pDC->GetSafeHdc(), cxTarget, cyTarget);
    }
    // If the memory DC or the bitmap could not be made, the picture is painted straight onto the
    // screen at the scrolled position.
    if (dcMem.Get() == nullptr || m_hBackBuffer == nullptr)
    {
        // No memory for the buffer: straight onto the screen.
        DeleteBackBuffer();
        PaintPicture(pDC->GetSafeHdc(), CRect(ptScroll.x, ptScroll.y, ptScroll.x + cxTarget, ptScroll.y + cyTarget),
                     ptScroll, bBackground, bBilinear, rcPicture);
        return;
    }
    CScopedSelect select(dcMem, m_hBackBuffer);
    if (bRebuild)
    {
        PaintPicture(dcMem, rcTarget, ptScroll, bBackground, bBilinear, rcPicture);
        m_rcBackBuffer = rcTarget;
        m_ptBackBuffer = ptScroll;
        ++m_nRebuildCount;
    }
    ::BitBlt(pDC->GetSafeHdc(), ptScroll.x, ptScroll.y, cxTarget, cyTarget, dcMem, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------
// Messages

int CQlcScrollView::OnCreate(LPCREATESTRUCTA lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // If the cursor cannot be loaded it stays null, and OnSetCursor then never shows a zoom
    // cursor.
    m_hZoomCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_ZOOM_CURSOR));
    return 0;
}

void CQlcScrollView::OnSize(UINT nType, int cx, int cy)
{
    CScrollView::OnSize(nType, cx, cy);
    // Without a picture there is nothing to fit yet.
    if (m_bInUpdate || !m_bLoaded)
        return;
    // Refitted to the new client size; a picture that fits gets 1.0, which DoZoomUpdate measures
    // again by the window.
    SetFitFactor(cx, cy, m_bmpDisplay.GetWidth(), m_bmpDisplay.GetHeight());
    DoZoomUpdate();
}

BOOL CQlcScrollView::OnEraseBkgnd(CDC* /*pDC*/)
{
    // The painting covers the whole client area.
    return TRUE;
}

BOOL CQlcScrollView::IsOverImage(CPoint ptClient) const
{
    if (!m_bLoaded)
        return FALSE;
    // The shown rectangle lies in the scrolled drawing surface.
    const CPoint ptScroll = GetDeviceScrollPosition();
    // Before the first screen paint m_rcShown is empty, so no point is over the image.
    return m_rcShown.PtInRect(CPoint(ptClient.x + ptScroll.x, ptClient.y + ptScroll.y));
}

BOOL CQlcScrollView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT)
    {
        POINT pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        // Returning TRUE keeps the base class from replacing the zoom cursor while it is over the
        // picture in zoom mode.
        if (m_bZoomMode && m_hZoomCursor != nullptr && IsOverImage(CPoint(pt)))
        {
            if (::GetCursor() != m_hZoomCursor)
                ::SetCursor(m_hZoomCursor);
            return TRUE;
        }
        // Outside the picture, a zoom cursor left over from before is cleared before the base
        // class handles the cursor.
        if (m_hZoomCursor != nullptr && ::GetCursor() == m_hZoomCursor)
            ::SetCursor(nullptr);
    }
    return CScrollView::OnSetCursor(pWnd, nHitTest, message);
}

void CQlcScrollView::ImageHitTest(UINT nFlags, CPoint point)
{
    if (!m_bZoomMode || !IsOverImage(point) || m_bmpDisplay.GetWidth() <= 0)
        return;
    const CPoint ptScroll = GetDeviceScrollPosition();
    // The shown image is the turned one: its width is the display image's.
    const double f = (double)m_rcShown.Width() / m_bmpDisplay.GetWidth();
    if (f <= 0)
        return;
    const CPoint ptImage((int)((point.x + ptScroll.x - m_rcShown.left) / f),
                         (int)((point.y + ptScroll.y - m_rcShown.top) / f));
    char szLine[96];
    std::snprintf(szLine, sizeof(szLine), "Image (size (%d, %d)) hit at (%d, %d)\n", m_bmpDisplay.GetWidth(),
                  m_bmpDisplay.GetHeight(), (int)ptImage.x, (int)ptImage.y);
    ::OutputDebugStringA(szLine);
    // The button flags of the message choose the direction: left zooms in, right zooms out, and
    // left wins when both are down.
    if (nFlags & MK_LBUTTON)
        ImageZoomMore(ptImage);
    else if (nFlags & MK_RBUTTON)
        ImageZoomLess(ptImage);
}

LRESULT CQlcScrollView::OnZoomClick(WPARAM wParam, LPARAM lParam)
{
    // Before the default handling of the button message.
    ImageHitTest((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
    return Default();
}

UINT CQlcScrollView::OnGetDlgCode()
{
    // Tab and the arrow keys are kept from dialog navigation: Tab moves between panes below, and
    // the arrows reach the scroll view.
    return DLGC_WANTTAB | DLGC_WANTARROWS;
}

void CQlcScrollView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_TAB)
    {
        // Outside a CChildFrame, Tab falls through to the base handling.
        if (CChildFrame* pFrame = DYNAMIC_DOWNCAST(CChildFrame, GetParentFrame()))
        {
            pFrame->FocusNextPane();
            return;
        }
    }
    CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
}

LRESULT CQlcScrollView::OnOptionsChanged(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // The shrink setting may have changed.
    m_pResized.reset();
    // Emptying the back-buffer rectangle makes the next paint draw the picture again with the new
    // settings.
    Invalidate();
    return 0;
}
