// A seam for the crash-safety tests: the notebook file code reports the
// steps at which the program dying would matter, so that a test can stop a
// process exactly there. The program installs no probe.
#pragma once

#include "framework/base/AfxDefs.h"

class IQlcFileProbe
{
public:
    enum
    {
        stepFilesCreated = 1,  // a save has made its new file(s), nothing written yet
        stepPayloadCopied,     // a save has copied one more payload into the plain file
        stepPlainWritten,      // the plain file of a save is complete
        stepChunkEnciphered,   // one more chunk of the encrypted file is written
        stepChunkDeciphered,   // one more chunk of the decrypted copy is written (opening)
        stepTargetReplaced,    // the new file has replaced the notebook
        stepBlockWiped,        // one more block of a file has been overwritten with zeros
        stepTargetReleased     // the handle that wrote the new notebook has let it go
    };

    virtual ~IQlcFileProbe() {}
    virtual void OnStep(int nStep) = 0;
    // A write about to go to the named file: the system error it fails with
    // here (a full disk, say), or 0 to let it go.
    virtual DWORD OnWrite(LPCSTR /*lpszFileName*/) { return 0; }
    // The notebook file about to be opened again after a save: the system
    // error the open fails with here (a scanner holding it, say), or 0.
    virtual DWORD OnReopen(LPCSTR /*lpszFileName*/) { return 0; }
};

// Installs a probe (null removes it); returns the previous one.
IQlcFileProbe* QlcSetFileProbe(IQlcFileProbe* pProbe);
// Reports a step to the installed probe, if any.
void QlcFileProbeStep(int nStep);
// The error the installed probe makes a write to the file fail with, or 0.
DWORD QlcFileProbeWriteError(LPCSTR lpszFileName);
// The error the installed probe makes a reopen of the saved notebook fail with, or 0.
DWORD QlcFileProbeReopenError(LPCSTR lpszFileName);
