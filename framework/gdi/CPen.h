// A GDI pen.
#pragma once

#include "framework/gdi/CGdiObject.h"

class CPen : public CGdiObject
{
public:
    CPen() {}
    // The creation result is dropped here; call CreatePen directly when the caller must know
    // whether ::CreatePen made a pen.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    static CPen* PASCAL FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
    operator HPEN() const { return (HPEN)m_hObject; }
};
