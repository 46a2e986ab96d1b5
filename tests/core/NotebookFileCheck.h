// A reader of plain notebook files of its own, apart from the document's:
// it takes a saved file as bytes and says everything that is wrong with it
// by the layout alone, so that what a save writes is checked by something
// other than the code that will read it back.
#pragma once

#include "TestSupport.h"

#include <string>
#include <vector>

struct CCheckedNode
{
    DWORD dwId = 0;
    BYTE nType = 0;
    DWORD dwParent = 0;
    DWORD dwFlags = 0;
    DWORD dwStoredSize = 0;
    DWORD dwPlainSize = 0;
    std::string name;
    Bytes stored;   // the payload's bytes as the file holds them
    Bytes plain;    // decompressed (compressed, not encrypted payloads) or as stored (plain ones)
    std::string path; // names from the top level down, joined by "/"
};

struct CNotebookFileCheck
{
    std::vector<std::string> faults; // empty: the file is a valid notebook
    std::vector<CCheckedNode> nodes; // in table order
    DWORD dwLogoOffset = 0;
    DWORD dwLogoLength = 0;
    Bytes logo; // the logo section as stored

    // The node with the path given; null when none or more than one.
    const CCheckedNode* Find(const std::string& path) const;
    std::string Faults() const;
};

// Every check of a version 6 plain notebook: magic and header; node ids
// unique and not 0; every parent 0 or a folder, every chain ending at the
// top level; payloads one after another after the node table in table
// order, each decoding to its plain size with nothing after it; the logo,
// bookmark, keyword, section-table and task sections in that order after
// them, each read whole, with the file ending at the last; bookmarks,
// keyword lists and linked tasks naming existing nodes.
CNotebookFileCheck CheckNotebookFile(const Bytes& file);
