/*
 * Reads a saved notebook file from start to end and records every layout fault it finds in a
 * CNotebookFileCheck, rather than stopping at the first one. The header gives the node count and
 * the offsets of later sections. Node records are read into CCheckedNode, and their parent chains
 * are then resolved into paths. Payloads are cut out and decoded, and the logo, bookmark, keyword,
 * section-table and task sections must each start where the one before ends. A read past the end
 * throws a string, which the outer catch records as the last fault; a few faults return early with
 * whatever has been gathered.
 */
#include "NotebookFileCheck.h"

#include <zlib.h>

#include <map>
#include <set>
#include <sstream>

namespace {

// Keeps a read position into the file. Short reads throw a message string, while Fail and Seek
// only add a fault to the shared check and return false, so the caller decides whether to go on.
class CCursor
{
public:
    CCursor(const Bytes& file, CNotebookFileCheck& check) : m_file(file), m_check(check) {}

    bool Fail(const std::string& fault)
    {
        m_check.faults.push_back(fault);
        return false;
    }
    // A position equal to the file size is accepted; it leaves nothing to read, so the next read
    // throws.
    bool Seek(ULONGLONG ullPos, const char* pszWhat)
    {
        if (ullPos > m_file.size())
            return Fail(std::string(pszWhat) + " begins past the end of the file");
        m_pos = (size_t)ullPos;
        return true;
    }
    // m_pos never exceeds the file size, because Seek and every read check first, so the
    // subtraction cannot wrap.
    bool Has(ULONGLONG ullCount) const { return ullCount <= m_file.size() - m_pos; }
    DWORD U32()
    {
        if (!Has(4))
            throw std::string("a number runs past the end of the file");
        // Little-endian: the bytes 01 02 00 00 give 0x201, which is 513.
        const DWORD dw = (DWORD)m_file[m_pos] | ((DWORD)m_file[m_pos + 1] << 8) | ((DWORD)m_file[m_pos + 2] << 16) |
                         ((DWORD)m_file[m_pos + 3] << 24);
        m_pos += 4;
        return dw;
    }
    WORD U16()
    {
        if (!Has(2))
            throw std::string("a number runs past the end of the file");
        const WORD w = (WORD)(m_file[m_pos] | (m_file[m_pos + 1] << 8));
        m_pos += 2;
        return w;
    }
    BYTE U8()
    {
        if (!Has(1))
            throw std::string("a byte runs past the end of the file");
        return m_file[m_pos++];
    }
    std::string Str()
    {
        std::string s;
        // The NUL terminator is consumed but not kept; a name with no terminator throws when the
        // bytes run out.
        for (BYTE b; (b = U8()) != 0;)
            s += (char)b;
        return s;
    }
    void Skip(size_t n)
    {
        if (!Has(n))
            throw std::string("a record runs past the end of the file");
        m_pos += n;
    }
    size_t Pos() const { return m_pos; }

private:
    const Bytes& m_file;
    CNotebookFileCheck& m_check;
    size_t m_pos = 0;
};

// One whole gzip member giving exactly dwPlain bytes, with nothing after it.
bool Gunzip(const Bytes& in, DWORD dwPlain, Bytes& out)
{
    // The buffer is one byte longer than the plain size, so a stream that inflates to more than
    // dwPlain shows up as total_out > dwPlain instead of being cut off exactly at the limit. It is
    // shrunk back afterwards.
    out.assign((size_t)dwPlain + 1, 0);
    z_stream z = {};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a raw zlib stream.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<BYTE*>(in.data());
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    const int nResult = inflate(&z, Z_FINISH);
    // All input consumed, the stream ended, and the exact size produced: trailing bytes,
    // truncation and a wrong length each fail.
    const bool bWhole = nResult == Z_STREAM_END && z.avail_in == 0 && z.total_out == dwPlain;
    inflateEnd(&z);
    out.resize(dwPlain);
    return bWhole;
}

} // namespace

// Scans every node; a second match returns null, so an ambiguous path is never picked.
const CCheckedNode* CNotebookFileCheck::Find(const std::string& path) const
{
    const CCheckedNode* pFound = nullptr;
    for (const CCheckedNode& node : nodes)
    {
        if (node.path != path)
            continue;
        if (pFound != nullptr)
            return nullptr;
        pFound = &node;
    }
    return pFound;
}

std::string CNotebookFileCheck::Faults() const
{
    std::string s;
    for (const std::string& fault : faults)
        s += fault + "\n";
    return s;
}

CNotebookFileCheck CheckNotebookFile(const Bytes& file)
{
    CNotebookFileCheck check;
    CCursor c(file, check);
    try
    {
        // Magic
        if (c.U32() != 32)
            c.Fail("the magic is not that of a plain notebook");
        std::string magic;
        for (int i = 0; i < 16; ++i)
        {
            const WORD w = c.U16();
            if (w != 0)
                magic += (char)w;
        }
        if (magic != "Quillcrest File")
            c.Fail("the magic is \"" + magic + "\"");

        // Header
        if (c.U32() != 6)
            c.Fail("the version is not 6");
        c.Skip(32);
        const DWORD dwNodeCount = c.U32();
        check.dwLogoOffset = c.U32();
        check.dwLogoLength = c.U32();
        c.U32();
        const DWORD dwBookmarks = c.U32();
        c.U32();
        const DWORD dwSectionTable = c.U32();
        c.U32();
        c.U16();
        c.U16();
        const DWORD dwKeywords = c.U32();

        // Node table
        if ((ULONGLONG)dwNodeCount * 73 > file.size())
            return c.Fail("the node count is larger than the file"), check;
        std::map<DWORD, size_t> byId;
        for (DWORD i = 0; i < dwNodeCount; ++i)
        {
            CCheckedNode node;
            const DWORD dwOffset = c.U32();
            node.nType = c.U8();
            c.U8();
            c.U16();
            node.dwId = c.U32();
            node.dwParent = c.U32();
            node.dwFlags = c.U32();
            node.dwStoredSize = c.U32();
            node.dwPlainSize = c.U32();
            c.Skip(12);
            const DWORD dwVerifier = c.U32();
            c.Skip(28);
            node.name = c.Str();
            // Id 0 is refused because a parent of 0 ends a chain at the top level.
            if (node.dwId == 0)
                c.Fail("node \"" + node.name + "\" has the id 0");
            else if (!byId.emplace(node.dwId, check.nodes.size()).second)
                c.Fail("node \"" + node.name + "\" has the id of another node");
            // The data offset and verifier length, for the payload check below.
            node.stored.assign({ (BYTE)dwOffset, (BYTE)(dwOffset >> 8), (BYTE)(dwOffset >> 16), (BYTE)(dwOffset >> 24),
                                 (BYTE)dwVerifier, (BYTE)(dwVerifier >> 8), (BYTE)(dwVerifier >> 16),
                                 (BYTE)(dwVerifier >> 24) });
            check.nodes.push_back(node);
        }

        // Parents: folders all the way up to the top level.
        for (CCheckedNode& node : check.nodes)
        {
            std::set<DWORD> seen;
            std::string path = node.name;
            // Walks up the parents until reaching 0, prefixing each name. It stops at the first
            // missing, non-folder or repeated ancestor and keeps the partial path.
            for (const CCheckedNode* p = &node; p->dwParent != 0;)
            {
                const auto parent = byId.find(p->dwParent);
                if (parent == byId.end())
                {
                    c.Fail("the parent of \"" + p->name + "\" is missing");
                    break;
                }
                const CCheckedNode& up = check.nodes[parent->second];
                if (up.nType != 0)
                {
                    c.Fail("the parent of \"" + p->name + "\" is not a folder");
                    break;
                }
                // A chain that comes back to the start node or to an ancestor already seen loops;
                // for example, A with parent B and B with parent A.
                if (!seen.insert(up.dwId).second || up.dwId == node.dwId)
                {
                    c.Fail("the parent chain of \"" + node.name + "\" loops");
                    break;
                }
                path = up.name + "/" + path;
                p = &up;
            }
            node.path = path;
        }

        // Payloads, one after another in table order.
        ULONGLONG ullNext = c.Pos();
        for (CCheckedNode& node : check.nodes)
        {
            const Bytes info = node.stored;
            node.stored.clear();
            // Only types 1, 3, 4 and 6 carry data; other types and empty payloads keep an empty
            // stored.
            const bool bData = node.nType == 1 || node.nType == 3 || node.nType == 4 || node.nType == 6;
            if (!bData || node.dwStoredSize == 0)
                continue;
            // The top byte is cast to DWORD before shifting so that it does not shift into the
            // sign bit of an int.
            const DWORD dwOffset = info[0] | (info[1] << 8) | (info[2] << 16) | ((DWORD)info[3] << 24);
            const DWORD dwVerifier = info[4] | (info[5] << 8) | (info[6] << 16) | ((DWORD)info[7] << 24);
            // A misplaced payload is recorded but still read at its own offset.
            if (dwOffset != ullNext)
                c.Fail("the payload of \"" + node.path + "\" does not follow the one before it");
            if ((ULONGLONG)dwOffset + node.dwStoredSize > file.size())
            {
                c.Fail("the payload of \"" + node.path + "\" runs past the end of the file");
                continue;
            }
            // ullNext moves only for payloads that lie inside the file.
            ullNext = (ULONGLONG)dwOffset + node.dwStoredSize;
            node.stored.assign(file.begin() + dwOffset, file.begin() + dwOffset + node.dwStoredSize);
            if (node.dwFlags & 2)
            {
                // Enciphered: the envelope's lengths must add up to the stored size.
                ULONGLONG ullTotal = dwVerifier;
                if (ullTotal + 12 <= node.stored.size())
                {
                    auto at = [&](size_t n) {
                        return (DWORD)node.stored[n] | ((DWORD)node.stored[n + 1] << 8) |
                               ((DWORD)node.stored[n + 2] << 16) | ((DWORD)node.stored[n + 3] << 24);
                    };
                    const DWORD dwHeader = at((size_t)ullTotal);
                    const DWORD dwCipher = at((size_t)ullTotal + 4);
                    // Only a 24-byte header has a check length, taken from 12 bytes past the
                    // verifier; otherwise it counts as 0.
                    const DWORD dwCheck = dwHeader == 24 && ullTotal + 16 <= node.stored.size() ? at((size_t)ullTotal + 12) : 0;
                    ullTotal += (ULONGLONG)dwHeader + dwCheck + dwCipher;
                }
                if (ullTotal != node.dwStoredSize)
                    c.Fail("the enciphered payload of \"" + node.path + "\" is not as long as its envelope says");
            }
            else if (node.dwFlags & 1)
            {
                if (!Gunzip(node.stored, node.dwPlainSize, node.plain))
                    c.Fail("the payload of \"" + node.path + "\" is not one gzip member of its plain size");
            }
            else
            {
                // Uncompressed, unenciphered payloads are their own plain bytes.
                node.plain = node.stored;
                if (node.dwStoredSize != node.dwPlainSize)
                    c.Fail("the plain payload of \"" + node.path + "\" is not as long as its plain size");
            }
        }

        // The sections, in order, each where the one before it ends.
        if (check.dwLogoOffset != 0 || check.dwLogoLength != 0)
        {
            if (check.dwLogoOffset != ullNext)
                c.Fail("the logo does not follow the payloads");
            if ((ULONGLONG)check.dwLogoOffset + check.dwLogoLength > file.size())
                return c.Fail("the logo runs past the end of the file"), check;
            check.logo.assign(file.begin() + check.dwLogoOffset,
                              file.begin() + check.dwLogoOffset + check.dwLogoLength);
            ullNext = (ULONGLONG)check.dwLogoOffset + check.dwLogoLength;
        }
        if (dwBookmarks != ullNext)
            c.Fail("the bookmarks do not follow the payloads and the logo");
        // A bookmark offset past the end stops the check here, since nothing after it can be
        // located.
        if (!c.Seek(dwBookmarks, "the bookmark section"))
            return check;
        const DWORD dwBookmarkCount = c.U32();
        // After the count, 8 header bytes are skipped; each record is 12 skipped bytes, a node id
        // and a name.
        c.Skip(8);
        for (DWORD i = 0; i < dwBookmarkCount; ++i)
        {
            c.Skip(12);
            const DWORD dwNode = c.U32();
            const std::string name = c.Str();
            // Node 0 is allowed and names no node.
            if (dwNode != 0 && byId.count(dwNode) == 0)
                c.Fail("bookmark \"" + name + "\" names a node that is not there");
        }

        // The keywords must start where the last bookmark record ended, so the stored offset is
        // compared with the cursor.
        if (dwKeywords != c.Pos())
            c.Fail("the keywords do not follow the bookmarks");
        if (!c.Seek(dwKeywords, "the keyword section"))
            return check;
        const DWORD dwKeywordCount = c.U32();
        const DWORD dwListCount = c.U32();
        c.Skip(8);
        std::set<DWORD> keywordIds;
        for (DWORD i = 0; i < dwKeywordCount; ++i)
        {
            // Keyword ids must be unique; the keyword names are read only to move past them.
            if (!keywordIds.insert(c.U32()).second)
                c.Fail("two keywords have one id");
            c.Str();
        }
        std::set<DWORD> listed;
        for (DWORD i = 0; i < dwListCount; ++i)
        {
            const DWORD dwNode = c.U32();
            if (byId.count(dwNode) == 0)
                c.Fail("a keyword list names a node that is not there");
            // A node may own at most one keyword list; its id must also be a known node.
            if (!listed.insert(dwNode).second)
                c.Fail("a node has two keyword lists");
            const DWORD n = c.U32();
            // A huge entry count fails here at once instead of throwing partway through the loop.
            if (!c.Has((ULONGLONG)n * 4))
                return c.Fail("a keyword list runs past the end of the file"), check;
            for (DWORD k = 0; k < n; ++k)
            {
                if (keywordIds.count(c.U32()) == 0)
                    c.Fail("a keyword list names a keyword that is not there");
            }
        }

        if (dwSectionTable != c.Pos())
            c.Fail("the section table does not follow the keywords");
        if (!c.Seek(dwSectionTable, "the section table"))
            return check;
        const DWORD dwTasks = c.U32();
        // The task offset is followed by 32 skipped bytes, and the task section must start right
        // after them.
        c.Skip(32);
        if (dwTasks != c.Pos())
            c.Fail("the tasks do not follow the section table");
        if (!c.Seek(dwTasks, "the task section"))
            return check;
        const DWORD dwTaskCount = c.U32();
        c.Skip(12);
        for (DWORD i = 0; i < dwTaskCount; ++i)
        {
            c.U32();
            const std::string title = c.Str();
            const DWORD dwFlags = c.U32();
            // Each task has an id, a title, flags, 19 skipped bytes, a node id, 8 more skipped
            // bytes and a trailing string.
            c.Skip(12 + 3 + 4);
            const DWORD dwNode = c.U32();
            c.Skip(8);
            c.Str();
            // With flag bit 2 set, the task is linked and its node must exist; without it, the
            // node id must be 0.
            if ((dwFlags & 2) ? byId.count(dwNode) == 0 : dwNode != 0)
                c.Fail("task \"" + title + "\" is linked to a node that is not there");
        }
        // Any bytes left after the last task are a fault.
        if (c.Pos() != file.size())
            c.Fail("the file goes on after the task section");
    }
    catch (const std::string& fault)
    {
        // A thrown read fault is recorded last, and the nodes gathered so far are kept.
        c.Fail(fault);
    }
    return check;
}
