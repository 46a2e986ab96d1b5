/*
 * Reset closes the held handle unless it is the new one; Release gives it up without closing.
 */
#include "core/CQlcHandle.h"

void CQlcHandle::Reset(HANDLE h)
{
    if (h == nullptr)
        h = INVALID_HANDLE_VALUE;
    if (m_h != INVALID_HANDLE_VALUE && m_h != h)
        ::CloseHandle(m_h);
    m_h = h;
}

HANDLE CQlcHandle::Release()
{
    HANDLE h = m_h;
    m_h = INVALID_HANDLE_VALUE;
    return h;
}
