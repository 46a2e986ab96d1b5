// Makes what the import end-to-end test imports, and checks what the program
// saved, with the project's own notebook code.
//
//   qlcimportcheck make <notebook> <folder> <notes> <files>
//       a notebook of <notes> notes of some 40 KB of text with "apple" in
//       each, in folders of 20; and <files> files of 10 bytes to 1 MB of
//       mixed bytes in <folder> (made afresh from a fixed seed)
//   qlcimportcheck check <notebook> <folder> <notes>
//       the notebook holds every file of <folder> as one foreign-data node
//       named after it, byte for byte, and its <notes> notes unchanged
//   qlcimportcheck make-rtf <notebook> <folder> <files>
//       a notebook of one folder "Letters" holding one note, and <files>
//       small RTF documents n0001.rtf ... in <folder>, each with its own
//       word ("word1", "word2" ...)
//   qlcimportcheck check-rtf <notebook> <folder>
//       every .rtf file of <folder> is one note of the notebook named after
//       it, in the folder "Letters", holding its word
//   qlcimportcheck text <file> <bytes>
//       plain text of <bytes> in one line: words of 1 to 9 letters, the
//       last one "omega"
//   qlcimportcheck note <notebook> <file>
//       the notebook holds one note named after the text <file> (with or
//       without its extension), RTF holding the file's whole text
//
// Exit status 0 when all holds, 1 when something does not, 2 on bad use or
// an unreadable notebook.
#include "core/CQlcNode.h"
#include "core/CQlcNodeData.h"
#include "core/CQuillcrestDoc.h"

#include "tests/core/TextOfWords.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<BYTE> Bytes;

// The RTF has a font table and repeats a sentence holding the note's number and "apple" until it
// is at least 40000 characters long. The same number always gives the same bytes, so Check can
// rebuild the text and compare.
std::string NoteText(int nNote)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
    while (rtf.size() < 40000)
        rtf += "Tree " + std::to_string(nNote) + " in the orchard bears an apple every year, and pears. ";
    return rtf + "\\par}";
}

// Sizes are 10 to the power of 1 plus 5u, with u in steps of 1/10000 from 0 to 1, which gives 10
// to 1000000 bytes. For example, a draw of 5000 gives about 3162 bytes.
Bytes FileBytes(std::mt19937& rng, int nFile)
{
    // Sizes spread over their magnitude, the smallest and largest once each.
    size_t nSize = (size_t)std::pow(10.0, 1.0 + 5.0 * (double)(rng() % 10001) / 10000.0);
    // The random draw above is made even for files 0 and 1, so forcing their sizes does not shift
    // the sequence for later files.
    if (nFile == 0)
        nSize = 10;
    else if (nFile == 1)
        nSize = 1024 * 1024;
    // The cap matters only for the forced size: 1048576 is already the limit, and 10 to the power
    // 6 is below it.
    nSize = std::min<size_t>(nSize, 1024 * 1024);
    Bytes bytes(nSize);
    // Each run is 1 to 48 bytes long, and each is either random noise or one repeated byte, chosen
    // half and half.
    for (size_t i = 0; i < nSize;)
    {
        // The last run is cut to the bytes that remain.
        const size_t nRun = std::min<size_t>(nSize - i, 1 + rng() % 48);
        const BYTE b = (BYTE)rng();
        const bool bNoise = rng() % 2 == 0;
        for (size_t k = 0; k < nRun; ++k)
            bytes[i++] = bNoise ? (BYTE)rng() : b;
    }
    return bytes;
}

std::string FileName(int nFile)
{
    // Gives part000.bin, part001.bin and so on; the title without the extension is what Check
    // looks for.
    char sz[32];
    std::snprintf(sz, sizeof(sz), "part%03d.bin", nFile);
    return sz;
}

Bytes ReadAll(LPCSTR lpszPath)
{
    Bytes bytes;
    FILE* f = std::fopen(lpszPath, "rb");
    if (f == nullptr)
        return bytes;
    BYTE buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

Bytes ReadNode(CQuillcrestDoc& doc, DWORD dwNodeId, bool& bDamaged)
{
    // The data counts as damaged when the node has none or reports itself damaged; in that case an
    // empty result is returned.
    Bytes bytes;
    CQlcNode node(&doc, dwNodeId);
    CQlcNodeData* pData = node.GetDataForRead();
    bDamaged = pData == nullptr || pData->IsDamaged();
    if (bDamaged)
        return bytes;
    BYTE piece[16384];
    // The data is read in 16 KB pieces until Get returns 0.
    for (UINT n; (n = pData->Get(piece, sizeof(piece))) > 0;)
        bytes.insert(bytes.end(), piece, piece + n);
    return bytes;
}

int Make(LPCSTR lpszNotebook, const std::string& strFolder, int nNotes, int nFiles)
{
    CQuillcrestDoc doc;
    if (!doc.OnNewDocument())
        return 2;
    DWORD dwFolder = 0;
    // A new folder starts every 20 notes, so note 45 goes into "Row 2".
    for (int i = 0; i < nNotes; ++i)
    {
        if (i % 20 == 0)
        {
            CQlcNode folder;
            folder.Create(&doc, QLC_NODE_FOLDER, ("Row " + std::to_string(i / 20)).c_str(), 0);
            dwFolder = folder.GetId();
        }
        CQlcNode note;
        note.Create(&doc, QLC_NODE_NOTE, ("Tree " + std::to_string(i)).c_str(), dwFolder);
        // The note text is written, then flushed; a failed flush ends the run with status 2.
        CQlcNodeData* pData = note.GetDataForWrite(TRUE);
        const std::string rtf = NoteText(i);
        pData->Put((const BYTE*)rtf.data(), (UINT)rtf.size());
        if (!pData->Flush())
            return 2;
    }
    // The notebook is saved before any file is made, so a failed save leaves no folder behind.
    if (!doc.OnSaveDocument(lpszNotebook))
    {
        std::fprintf(stderr, "qlcimportcheck: %s could not be written\n", lpszNotebook);
        return 2;
    }
    ::CreateDirectoryA(strFolder.c_str(), nullptr);
    // The same seed each run makes the same file sizes and bytes.
    std::mt19937 rng(29);
    for (int i = 0; i < nFiles; ++i)
    {
        const Bytes bytes = FileBytes(rng, i);
        const std::string strPath = strFolder + "\\" + FileName(i);
        FILE* f = std::fopen(strPath.c_str(), "wb");
        // A file that cannot be opened, or a short write, ends the run with status 2.
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            return 2;
        std::fclose(f);
    }
    return 0;
}

int Check(LPCSTR lpszNotebook, const std::string& strFolder, int nNotes)
{
    CQuillcrestDoc doc;
    // Data_ReadFile must return 1 for the notebook to count as read.
    if (!doc.Data_OpenNotebookFile(lpszNotebook) || doc.Data_ReadFile() != 1)
    {
        std::fprintf(stderr, "qlcimportcheck: %s does not read as a notebook\n", lpszNotebook);
        return 2;
    }
    // A multimap keeps duplicate names, so a file imported twice can be counted. The map of notes
    // keeps one id per name.
    std::multimap<std::string, DWORD> foreign;
    std::map<std::string, DWORD> notes;
    {
        // The document lock is held only while the node table is walked.
        CQlcDocLock::CScoped lock(doc.GetLock());
        const CQlcNodeMap& nodes = doc.GetNodeTable(lock);
        for (const CQlcNodeMap::CPair* p = nodes.PGetFirstAssoc(); p != nullptr; p = nodes.PGetNextAssoc(p))
        {
            if (p->value.nType == QLC_NODE_FOREIGN)
                foreign.emplace((LPCSTR)p->value.strName, p->key);
            else if (p->value.nType == QLC_NODE_NOTE)
                notes[(LPCSTR)p->value.strName] = p->key;
        }
    }
    int nFiles = 0, nWrong = 0;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((strFolder + "\\*.bin").c_str(), &fd);
    for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = ::FindNextFileA(hFind, &fd))
    {
        ++nFiles;
        std::string strTitle = fd.cFileName;
        // The title is the file name without its extension, so part007.bin becomes part007.
        strTitle = strTitle.substr(0, strTitle.rfind('.'));
        // A count of zero or of more than one is wrong.
        if (foreign.count(strTitle) != 1)
        {
            std::fprintf(stderr, "qlcimportcheck: %s is in the notebook %d times\n", fd.cFileName,
                         (int)foreign.count(strTitle));
            ++nWrong;
            continue;
        }
        bool bDamaged = false;
        const Bytes stored = ReadNode(doc, foreign.find(strTitle)->second, bDamaged);
        // The node must be readable and match the file byte for byte.
        if (bDamaged || stored != ReadAll((strFolder + "\\" + fd.cFileName).c_str()))
        {
            std::fprintf(stderr, "qlcimportcheck: %s differs from its node%s\n", fd.cFileName,
                         bDamaged ? " (unreadable)" : "");
            ++nWrong;
        }
    }
    if (hFind != INVALID_HANDLE_VALUE)
        ::FindClose(hFind);
    // This also catches foreign nodes that have no file.
    if ((int)foreign.size() != nFiles)
    {
        std::fprintf(stderr, "qlcimportcheck: %d foreign nodes for %d files\n", (int)foreign.size(), nFiles);
        ++nWrong;
    }
    // Each note must match its regenerated text byte for byte.
    for (int i = 0; i < nNotes; ++i)
    {
        const auto found = notes.find("Tree " + std::to_string(i));
        bool bDamaged = false;
        const std::string rtf = NoteText(i);
        if (found == notes.end() || ReadNode(doc, found->second, bDamaged) != Bytes(rtf.begin(), rtf.end()))
        {
            std::fprintf(stderr, "qlcimportcheck: the note Tree %d is missing or changed\n", i);
            ++nWrong;
        }
    }
    std::printf("qlcimportcheck: %d files, %d notes, %d wrong\n", nFiles, nNotes, nWrong);
    // Finding no files at all counts as failure, even with nothing wrong.
    return nWrong == 0 && nFiles > 0 ? 0 : 1;
}

std::string RtfName(int nFile)
{
    char sz[32];
    // Gives n0001.rtf, n0002.rtf and so on, numbered from 1.
    std::snprintf(sz, sizeof(sz), "n%04d.rtf", nFile);
    return sz;
}

int MakeRtf(LPCSTR lpszNotebook, const std::string& strFolder, int nFiles)
{
    CQuillcrestDoc doc;
    if (!doc.OnNewDocument())
        return 2;
    CQlcNode folder;
    folder.Create(&doc, QLC_NODE_FOLDER, "Letters", 0);
    CQlcNode note;
    // The folder already holds one note, so the import has to add to a folder that is not empty.
    note.Create(&doc, QLC_NODE_NOTE, "First letter", folder.GetId());
    CQlcNodeData* pData = note.GetDataForWrite(TRUE);
    const std::string rtf = "{\\rtf1\\ansi Dear reader.\\par}";
    pData->Put((const BYTE*)rtf.data(), (UINT)rtf.size());
    if (!pData->Flush() || !doc.OnSaveDocument(lpszNotebook))
    {
        std::fprintf(stderr, "qlcimportcheck: %s could not be written\n", lpszNotebook);
        return 2;
    }
    ::CreateDirectoryA(strFolder.c_str(), nullptr);
    for (int i = 1; i <= nFiles; ++i)
    {
        // Each file holds its own word, with a period after it.
        const std::string text = "{\\rtf1\\ansi Letter word" + std::to_string(i) + ".\\par}";
        FILE* f = std::fopen((strFolder + "\\" + RtfName(i)).c_str(), "wb");
        if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size())
            return 2;
        std::fclose(f);
    }
    return 0;
}

int CheckRtf(LPCSTR lpszNotebook, const std::string& strFolder)
{
    CQuillcrestDoc doc;
    if (!doc.Data_OpenNotebookFile(lpszNotebook) || doc.Data_ReadFile() != 1)
    {
        std::fprintf(stderr, "qlcimportcheck: %s does not read as a notebook\n", lpszNotebook);
        return 2;
    }
    std::multimap<std::string, DWORD> notes;
    DWORD dwLetters = 0;
    {
        CQlcDocLock::CScoped lock(doc.GetLock());
        const CQlcNodeMap& nodes = doc.GetNodeTable(lock);
        for (const CQlcNodeMap::CPair* p = nodes.PGetFirstAssoc(); p != nullptr; p = nodes.PGetNextAssoc(p))
        {
            // If no folder has this name, dwLetters stays 0 and top-level notes are collected
            // instead.
            if (p->value.nType == QLC_NODE_FOLDER && p->value.strName == "Letters")
                dwLetters = p->key;
        }
        for (const CQlcNodeMap::CPair* p = nodes.PGetFirstAssoc(); p != nullptr; p = nodes.PGetNextAssoc(p))
        {
            if (p->value.nType == QLC_NODE_NOTE && p->value.dwParentId == dwLetters)
                notes.emplace((LPCSTR)p->value.strName, p->key);
        }
    }
    int nFiles = 0, nWrong = 0;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((strFolder + "\\*.rtf").c_str(), &fd);
    for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = ::FindNextFileA(hFind, &fd))
    {
        ++nFiles;
        std::string strTitle = fd.cFileName;
        strTitle = strTitle.substr(0, strTitle.rfind('.'));
        if (notes.count(strTitle) != 1)
        {
            // Every problem is counted, but only the first 20 are printed.
            if (nWrong++ < 20)
                std::fprintf(stderr, "qlcimportcheck: %s is in the folder %d times\n", fd.cFileName,
                             (int)notes.count(strTitle));
            continue;
        }
        bool bDamaged = false;
        const Bytes stored = ReadNode(doc, notes.find(strTitle)->second, bDamaged);
        // The number is taken back from the title: n0012 gives "word12.". The period keeps
        // "word1." from matching inside "word12.".
        const std::string word = "word" + std::to_string(std::atoi(strTitle.c_str() + 1)) + ".";
        if (bDamaged || std::string(stored.begin(), stored.end()).find(word) == std::string::npos)
        {
            if (nWrong++ < 20)
                std::fprintf(stderr, "qlcimportcheck: the note %s does not hold %s\n", strTitle.c_str(), word.c_str());
        }
    }
    if (hFind != INVALID_HANDLE_VALUE)
        ::FindClose(hFind);
    // The folder's own note besides one note a file.
    if ((int)notes.size() != nFiles + 1)
    {
        // The folder should hold one note per file plus its own first note.
        std::fprintf(stderr, "qlcimportcheck: %d notes in the folder for %d files\n", (int)notes.size(), nFiles);
        ++nWrong;
    }
    std::printf("qlcimportcheck: %d files, %d notes in the folder, %d wrong\n", nFiles, (int)notes.size(), nWrong);
    return nWrong == 0 && nFiles > 0 ? 0 : 1;
}

int MakeText(LPCSTR lpszPath, size_t nBytes)
{
    // Fewer than 16 bytes counts as bad use.
    if (nBytes < 16)
        return 2;
    const std::string strText = OneLineOfWords(nBytes);
    FILE* f = std::fopen(lpszPath, "wb");
    if (f == nullptr || std::fwrite(strText.data(), 1, strText.size(), f) != strText.size())
        return 2;
    std::fclose(f);
    return 0;
}

int CheckNote(LPCSTR lpszNotebook, const std::string& strFile)
{
    CQuillcrestDoc doc;
    if (!doc.Data_OpenNotebookFile(lpszNotebook) || doc.Data_ReadFile() != 1)
    {
        std::fprintf(stderr, "qlcimportcheck: %s does not read as a notebook\n", lpszNotebook);
        return 2;
    }
    const Bytes text = ReadAll(strFile.c_str());
    // The name follows the last slash or backslash. With neither, npos + 1 wraps to 0 and the
    // whole path is the name.
    const std::string strName = strFile.substr(strFile.find_last_of("\\/") + 1);
    // Without a dot, rfind gives npos and the title is the whole name.
    const std::string strTitle = strName.substr(0, strName.rfind('.'));
    std::vector<DWORD> found;
    {
        CQlcDocLock::CScoped lock(doc.GetLock());
        const CQlcNodeMap& nodes = doc.GetNodeTable(lock);
        for (const CQlcNodeMap::CPair* p = nodes.PGetFirstAssoc(); p != nullptr; p = nodes.PGetNextAssoc(p))
        {
            // The note may be named with or without the extension.
            const bool bNamed = p->value.strName == strName.c_str() || p->value.strName == strTitle.c_str();
            if (p->value.nType == QLC_NODE_NOTE && bNamed)
                found.push_back(p->key);
        }
    }
    // An empty or missing text file fails as well, since it could not prove the note holds
    // anything.
    if (found.size() != 1 || text.empty())
    {
        std::fprintf(stderr, "qlcimportcheck: %d notes named after %s (of %d bytes)\n", (int)found.size(),
                     strName.c_str(), (int)text.size());
        return 1;
    }
    bool bDamaged = false;
    const Bytes stored = ReadNode(doc, found[0], bDamaged);
    // RTF writers may break their lines anywhere: the text is looked for
    // without them.
    std::string strRtf;
    // Line breaks are dropped so the text can be found across the places where the RTF was broken.
    for (BYTE b : stored)
    {
        if (b != '\r' && b != '\n')
            strRtf += (char)b;
    }
    const std::string strText(text.begin(), text.end());
    // The note must start as RTF and contain the file's whole text unbroken.
    if (bDamaged || strRtf.compare(0, 5, "{\\rtf") != 0 || strRtf.find(strText) == std::string::npos)
    {
        std::fprintf(stderr, "qlcimportcheck: the note %s does not hold the text of the file (%d bytes of RTF)\n",
                     strName.c_str(), (int)stored.size());
        return 1;
    }
    std::printf("qlcimportcheck: the note %s holds all %d bytes of its text in %d bytes of RTF\n", strName.c_str(),
                (int)text.size(), (int)stored.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // With no arguments the verb is empty, and the program falls through to the usage message.
    const std::string strVerb = argc > 1 ? argv[1] : "";
    // Each verb needs exactly its number of arguments. std::atoi turns a non-number into 0.
    if (strVerb == "make" && argc == 6)
        return Make(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    if (strVerb == "check" && argc == 5)
        return Check(argv[2], argv[3], std::atoi(argv[4]));
    if (strVerb == "make-rtf" && argc == 5)
        return MakeRtf(argv[2], argv[3], std::atoi(argv[4]));
    if (strVerb == "check-rtf" && argc == 4)
        return CheckRtf(argv[2], argv[3]);
    if (strVerb == "text" && argc == 4)
        return MakeText(argv[2], (size_t)std::strtoul(argv[3], nullptr, 10));
    if (strVerb == "note" && argc == 4)
        return CheckNote(argv[2], argv[3]);
    std::fprintf(stderr, "usage: qlcimportcheck make <notebook> <folder> <notes> <files>\n"
                         "       qlcimportcheck check <notebook> <folder> <notes>\n"
                         "       qlcimportcheck make-rtf <notebook> <folder> <files>\n"
                         "       qlcimportcheck check-rtf <notebook> <folder>\n"
                         "       qlcimportcheck text <file> <bytes>\n"
                         "       qlcimportcheck note <notebook> <file>\n");
    // Any other verb, or a wrong argument count, counts as bad use.
    return 2;
}
