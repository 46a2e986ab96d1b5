// An open file handle that closes itself: the one owner of a handle, so that
// no way out of a function (a return, an exception) leaves it open and no
// handle is closed twice. It reads as the HANDLE it holds.
#pragma once

#include "framework/base/AfxDefs.h"

class CQlcHandle
{
public:
    CQlcHandle() : m_h(INVALID_HANDLE_VALUE) {}
    explicit CQlcHandle(HANDLE h) : m_h(h == nullptr ? INVALID_HANDLE_VALUE : h) {}
    ~CQlcHandle() { Close(); }
    CQlcHandle(CQlcHandle&& other) noexcept : m_h(other.Release()) {}
    CQlcHandle& operator=(CQlcHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    operator HANDLE() const { return m_h; }
    HANDLE Get() const { return m_h; }
    BOOL IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }

    // Closes what it held and takes the new handle (INVALID_HANDLE_VALUE or
    // null for none).
    void Reset(HANDLE h = INVALID_HANDLE_VALUE);
    void Close() { Reset(); }
    // Hands the handle over without closing it.
    HANDLE Release();

private:
    CQlcHandle(const CQlcHandle&) = delete;
    CQlcHandle& operator=(const CQlcHandle&) = delete;

    HANDLE m_h;
};
