// Binding the spell engine through lmBroker's ordinals 4 and 5. The broker
// loads the engine beside itself, by full path: copies of lmBroker.dll sit
// beside the probe engines (probe\, no13\), and the tests' own folder,
// which holds the real engine, is never asked.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/lmBroker/CBrokerLibrary.h"
#include "tests/lmBroker/CProbeEngine.h"
#include "tests/lmBroker/CTempFolder.h"

// The table crosses between separately built modules: 13 stdcall pointers,
// entry k - 1 for ordinal k, which the 32-bit build makes 52 bytes.
static_assert(sizeof(EngineFunctionTable) == 13 * sizeof(void*), "13 pointers, nothing else");
static_assert(offsetof(EngineFunctionTable, pfnGetSuggestionCount) == 6 * sizeof(void*), "ordinal 7");
static_assert(offsetof(EngineFunctionTable, pfnIsWordChar) == 9 * sizeof(void*), "ordinal 10");
// With entry k - 1 holding ordinal k, each offset is (k - 1) pointers: ordinal 13 sits 12 pointers
// in, which is 48 bytes into the 32-bit table.
static_assert(offsetof(EngineFunctionTable, pfnFindMisspelling) == 12 * sizeof(void*), "ordinal 13");
#if !defined(_WIN64)
static_assert(sizeof(EngineFunctionTable) == 52, "the 32-bit table has 52 bytes");
#endif

namespace
{
// True while any module named lmEngine.dll is mapped in this process, whichever folder it came
// from. The tests check it before and after their work to show that every reference was dropped.
bool EngineLoaded()
{
    return GetModuleHandleA("lmEngine.dll") != nullptr;
}

// A table filled with a recognisable pattern, to see whether it was written.
EngineFunctionTable Untouched()
{
    EngineFunctionTable table;
    memset(&table, 0xA5, sizeof(table));
    return table;
}

// Compares every byte with a freshly filled table, so a single written pointer makes this false.
bool IsUntouched(const EngineFunctionTable& table)
{
    EngineFunctionTable pattern = Untouched();
    return memcmp(&table, &pattern, sizeof(table)) == 0;
}

class BrokerEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with no engine mapped. A leftover engine would hide whether this test's
        // own loads and frees balance.
        ASSERT_FALSE(EngineLoaded()) << "an engine was left loaded";
        m_pathFirst = m_temp.Write("first.d", "alpha\n");
        m_pathSecond = m_temp.Write("Second\\second.d", "beta\n");
        m_temp.Write("Second\\Lexomo.dat", "@LEXOMO\n@DICTIONARY\nN=Second\nD=second.d\nL=second.l\nH=second.h\n@END\n");
        // The first file's two entries get ids 0 and 1, and the second file's single entry gets id
        // 2, as the loads below rely on. The "No word list" entry names a file that is never
        // written.
        m_temp.Write("Lexomo.dat", "@LEXOMO\n@DICTIONARY\nN=First\nD=first.d\n"
                                   "@DICTIONARY\nN=No word list\nD=absent.d\n@END\n");
        ReadConfigs(m_broker);
    }
    void ReadConfigs(CBrokerLibrary& broker)
    {
        ASSERT_EQ(0, broker.ReadDictionaryConfig(m_temp.GetPath() + "Lexomo.dat"));
        ASSERT_EQ(0, broker.ReadDictionaryConfig(m_temp.GetPath() + "Second\\Lexomo.dat"));
        // There are three dictionaries across both files, so valid ids run from 0 to 2, and the 3,
        // -1 and 7 used below are out of range.
        ASSERT_EQ(3, broker.GetDictionaryCount());
    }

    // Unloading here leaves no engine mapped for the next test's SetUp check. The shown tests
    // expect it to return 0 even when nothing is loaded.
    void TearDown() override { m_broker.UnloadEngine(); }

    // Builds the probe's log entry for one open: the word-list, settings and extra-words paths
    // separated by bars. Omitted paths stay empty, giving Open(x||); for a dictionary with only a
    // word list.
    std::string OpenOf(const std::string& d, const std::string& l = "", const std::string& h = "")
    {
        return "Open(" + d + "|" + l + "|" + h + ");";
    }

    CTempFolder m_temp;
    // Beside the recording probe engine.
    CBrokerLibrary m_broker{ "probe" };
    std::string m_pathFirst;
    std::string m_pathSecond;
};

TEST_F(BrokerEngineTest, AnUnknownIdChangesNothing)
{
    CProbeEngine probe;
    EngineFunctionTable table = Untouched();
    // Ids 3 and -1 are refused with -1 before any engine call, so the log stays empty and the
    // table keeps its fill pattern.
    EXPECT_EQ(-1, m_broker.LoadDictionaryEngine(3, &table));
    EXPECT_EQ(-1, m_broker.LoadDictionaryEngine(-1, &table));
    EXPECT_TRUE(IsUntouched(table));
    EXPECT_EQ("", probe.TakeLog());

    // A loaded engine stays loaded and running.
    ASSERT_EQ(0, m_broker.LoadDictionaryEngine(0, &table));
    // Discards the Initialize and Open entries, so the next checks see only what the bad id
    // causes.
    probe.TakeLog();
    EngineFunctionTable other = Untouched();
    // The refused id leaves the running engine alone: no Shutdown is logged, and UnloadEngine
    // below still finds an engine to shut down.
    EXPECT_EQ(-1, m_broker.LoadDictionaryEngine(7, &other));
    EXPECT_TRUE(IsUntouched(other));
    EXPECT_EQ("", probe.TakeLog());
    EXPECT_EQ(0, m_broker.UnloadEngine());
    EXPECT_EQ("Shutdown;", probe.TakeLog());
}

TEST_F(BrokerEngineTest, AGoodIdStartsTheEngineOnTheJoinedPaths)
{
    CProbeEngine probe;
    EngineFunctionTable table = Untouched();
    ASSERT_EQ(0, m_broker.LoadDictionaryEngine(0, &table));
    // Id 0's D=first.d is joined to the folder of the config that named it. With no L or H lines,
    // both other paths are empty.
    EXPECT_EQ("Initialize;" + OpenOf(m_pathFirst), probe.TakeLog());

    // Entry k - 1 reaches ordinal k.
    EXPECT_EQ(1, table.pfnInitialize());
    EXPECT_EQ(2, table.pfnShutdown());
    EXPECT_EQ(4, table.pfnCloseDictionary());
    EXPECT_EQ(5, table.pfnAddWord("w"));
    EXPECT_EQ(6, table.pfnRemoveWord("w"));
    EXPECT_EQ(7, table.pfnGetSuggestionCount());
    char buffer[128];
    EXPECT_EQ(8, table.pfnGetSuggestion(0, sizeof(buffer), buffer));
    EXPECT_EQ(9, table.pfnGetVersion());
    EXPECT_EQ(10, table.pfnIsWordChar('a'));
    EXPECT_EQ(11, table.pfnCheckWord("w"));
    EXPECT_EQ(12, table.pfnSetOption(1, 1));
    int position = 0;
    EXPECT_EQ(13, table.pfnFindMisspelling("w", &position, nullptr, nullptr));
    // Ordinal 3 is compared by address with the probe's own export instead of being called.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(probe.GetModule(), MAKEINTRESOURCEA(3))),
              reinterpret_cast<void*>(table.pfnOpenDictionary));
}

TEST_F(BrokerEngineTest, ASecondIdShutsTheFirstEngineDownAndStartsAfresh)
{
    CProbeEngine probe;
    EngineFunctionTable first = Untouched();
    EngineFunctionTable second = Untouched();
    ASSERT_EQ(0, m_broker.LoadDictionaryEngine(0, &first));
    // Loading id 2 over id 0 shuts the first engine down before initializing it again, in that
    // order in the log.
    ASSERT_EQ(0, m_broker.LoadDictionaryEngine(2, &second));
    const std::string folder = m_temp.GetPath() + "Second\\";
    // Second's L and H paths are joined to Second\, the folder of its own config, not to the first
    // config's folder.
    EXPECT_EQ("Initialize;" + OpenOf(m_pathFirst) + "Shutdown;Initialize;" +
                  OpenOf(m_pathSecond, folder + "second.l", folder + "second.h"),
              probe.TakeLog());
    // The probe's own reference keeps the module mapped across the restart, so both tables hold
    // the same entry points.
    EXPECT_EQ(0, memcmp(&first, &second, sizeof(first)));
}

TEST_F(BrokerEngineTest, UnloadEngineShutsDownAndFreesTheEngine)
{
    {
        CProbeEngine probe;
        EXPECT_EQ(0, m_broker.UnloadEngine());  // none loaded: nothing happens
        EngineFunctionTable table = Untouched();
        ASSERT_EQ(0, m_broker.LoadDictionaryEngine(0, &table));
        probe.TakeLog();
        EXPECT_EQ(0, m_broker.UnloadEngine());
        EXPECT_EQ("Shutdown;", probe.TakeLog());
        // A second unload finds no engine, calls nothing and still returns 0.
        EXPECT_EQ(0, m_broker.UnloadEngine());
        EXPECT_EQ("", probe.TakeLog());
    }
    // Only the probe's own reference held it.
    EXPECT_FALSE(EngineLoaded());
}

TEST_F(BrokerEngineTest, AnEngineWithoutItsWordListIsRefused)
{
    {
        CProbeEngine probe;
        EngineFunctionTable table = Untouched();
        // Id 1's word list absent.d was never written. The engine is initialized and asked to open
        // it, then the broker shuts it down and returns -1 without filling the table.
        EXPECT_EQ(-1, m_broker.LoadDictionaryEngine(1, &table));
        EXPECT_TRUE(IsUntouched(table));
        EXPECT_EQ("Initialize;" + OpenOf(m_temp.GetPath() + "absent.d") + "Shutdown;", probe.TakeLog());
        EXPECT_EQ(0, m_broker.UnloadEngine());
        EXPECT_EQ("", probe.TakeLog());
    }
    EXPECT_FALSE(EngineLoaded());
}

TEST_F(BrokerEngineTest, AnEngineMissingAnOrdinalIsRefusedUnstarted)
{
    {
        CProbeEngine probe(CProbeEngine::pkWithoutOrdinal13);
        CBrokerLibrary broker("no13");
        // A new broker reads the same two configs, so its ids match the fixture's.
        ReadConfigs(broker);
        EngineFunctionTable table = Untouched();
        EXPECT_EQ(-1, broker.LoadDictionaryEngine(0, &table));
        EXPECT_TRUE(IsUntouched(table));
        EXPECT_EQ("", probe.TakeLog());
    }
    EXPECT_FALSE(EngineLoaded());
}

TEST_F(BrokerEngineTest, AFailedReloadLeavesNoEngine)
{
    {
        CProbeEngine probe;
        EngineFunctionTable table = Untouched();
        ASSERT_EQ(0, m_broker.LoadDictionaryEngine(0, &table));
        // The failed reload had already shut the old engine down, so nothing is left running and
        // the unload below has nothing to do.
        EXPECT_EQ(-1, m_broker.LoadDictionaryEngine(1, &table));
        EXPECT_EQ("Initialize;" + OpenOf(m_pathFirst) + "Shutdown;Initialize;" +
                      OpenOf(m_temp.GetPath() + "absent.d") + "Shutdown;",
                  probe.TakeLog());
        EXPECT_EQ(0, m_broker.UnloadEngine());
        EXPECT_EQ("", probe.TakeLog());
    }
    EXPECT_FALSE(EngineLoaded());
}

TEST_F(BrokerEngineTest, ANullTableIsRefused)
{
    CProbeEngine probe;
    EXPECT_EQ(-1, m_broker.LoadDictionaryEngine(0, nullptr));
    EXPECT_EQ("", probe.TakeLog());
}

TEST(BrokerEngineReload, ANewBrokerStartsAnEngineLeftLoadedWithoutAShutdown)
{
    ASSERT_FALSE(EngineLoaded());
    CTempFolder temp;
    const std::string words = temp.Write("words.d", "alpha\n");
    const std::string config = temp.Write("Lexomo.dat", "@LEXOMO\n@DICTIONARY\nN=Words\nD=words.d\n@END\n");
    {
        CProbeEngine probe;
        EngineFunctionTable table = Untouched();
        {
            // As the program does: the engine outlives the broker that loaded it.
            CBrokerLibrary first("probe");
            ASSERT_EQ(0, first.ReadDictionaryConfig(config));
            ASSERT_EQ(0, first.LoadDictionaryEngine(0, &table));
        }
        // The first broker's end logged no Shutdown: the engine is still running and still holds
        // that broker's reference.
        EXPECT_EQ("Initialize;Open(" + words + "||);", probe.TakeLog());
        {
            CBrokerLibrary second("probe");
            ASSERT_EQ(0, second.ReadDictionaryConfig(config));
            // The new broker has no record of that engine, so it initializes it again without a
            // Shutdown first.
            ASSERT_EQ(0, second.LoadDictionaryEngine(0, &table));
            EXPECT_EQ("Initialize;Open(" + words + "||);", probe.TakeLog());
            EXPECT_EQ(0, second.UnloadEngine());
            EXPECT_EQ("Shutdown;", probe.TakeLog());
        }
        // Drop the reference the first broker left behind.
        FreeLibrary(probe.GetModule());
    }
    EXPECT_FALSE(EngineLoaded());
}

TEST(BrokerEngineBeside, TheEngineComesFromTheBrokersFolderNotTheSearchPath)
{
    // The tests' own folder (first on the search path) holds the real
    // engine; the broker in probe\ must take the one beside it.
    ASSERT_FALSE(EngineLoaded());
    CTempFolder temp;
    const std::string config = temp.Write("Lexomo.dat", "@LEXOMO\n@DICTIONARY\nN=Words\nD=words.d\n@END\n");
    temp.Write("words.d", "alpha\n");
    {
        CBrokerLibrary broker("probe");
        ASSERT_EQ(0, broker.ReadDictionaryConfig(config));
        EngineFunctionTable table = Untouched();
        ASSERT_EQ(0, broker.LoadDictionaryEngine(0, &table));
        char path[MAX_PATH];
        ASSERT_NE(0u, GetModuleFileNameA(GetModuleHandleA("lmEngine.dll"), path, MAX_PATH));
        EXPECT_EQ(CTempFolder::ProgramFolder() + "probe\\lmEngine.dll", std::string(path));
        EXPECT_EQ(0, broker.UnloadEngine());
    }
    EXPECT_FALSE(EngineLoaded());
}

TEST(BrokerWithRealEngine, HandsTheEngineAllThreeFiles)
{
    ASSERT_FALSE(EngineLoaded());
    CTempFolder temp;
    temp.Write("Test\\test.d", "alpha\nbeta\n");
    temp.Write("Test\\test.l", "WORDCHARS=-\n");
    temp.Write("Test\\test.h", "gamma\n");
    const std::string config =
        temp.Write("Test\\Lexomo.dat", "@LEXOMO\n@DICTIONARY\nN=Test\nD=test.d\nL=test.l\nH=test.h\n@END\n");
    {
        // The default broker sits in the program folder, so it takes the real engine there.
        CBrokerLibrary broker;
        ASSERT_EQ(0, broker.ReadDictionaryConfig(config));
        EngineFunctionTable table = Untouched();
        ASSERT_EQ(0, broker.LoadDictionaryEngine(0, &table));
        char path[MAX_PATH];
        ASSERT_NE(0u, GetModuleFileNameA(GetModuleHandleA("lmEngine.dll"), path, MAX_PATH));
        EXPECT_EQ(CTempFolder::ProgramFolder() + "lmEngine.dll", std::string(path));

        const char* text = "alpha gamma alpha-beta delta";
        int position = 0;
        // "alpha-beta" is one word because of the settings file; gamma
        // comes from the second word list.
        ASSERT_EQ(10, table.pfnFindMisspelling(text, &position, nullptr, nullptr));
        EXPECT_EQ(12, position);
        // Skipping past the reported word gives 12 + 10 = 22, the blank before delta, which comes
        // back as length 5 at 23. Then 23 + 5 = 28 is the end of the text, where 0 means nothing
        // more was found.
        position += 10;
        ASSERT_EQ(5, table.pfnFindMisspelling(text, &position, nullptr, nullptr));
        EXPECT_EQ(23, position);
        position += 5;
        EXPECT_EQ(0, table.pfnFindMisspelling(text, &position, nullptr, nullptr));
        EXPECT_EQ(0, broker.UnloadEngine());
    }
    EXPECT_FALSE(EngineLoaded());
}
// Without an lmEngine.dll anywhere on the search path. The exe's own folder
// always holds the real engine, so this runs in a copy of the test program
// in a folder of its own, with only lmBroker.dll beside it.
const char kChildVariable[] = "QLC_LMBROKER_NO_ENGINE";

TEST(BrokerWithoutEngine, LoadFailsAndHoldsNoEngine)
{
    const char* original = getenv(kChildVariable);
    if (original)
    {
        // The child: the original build folder is in the variable.
        CTempFolder temp;
        temp.Write("words.d", "alpha\n");
        const std::string config = temp.Write("Lexomo.dat", "@LEXOMO\n@DICTIONARY\nN=Words\nD=words.d\n@END\n");
        CBrokerLibrary broker;
        ASSERT_EQ(0, broker.ReadDictionaryConfig(config));
        EngineFunctionTable table = Untouched();
        // The copy's folder holds only the exe and lmBroker.dll, so no engine is found and the
        // table stays untouched.
        EXPECT_EQ(-1, broker.LoadDictionaryEngine(0, &table));
        EXPECT_TRUE(IsUntouched(table));
        EXPECT_FALSE(EngineLoaded());

        // An engine that was loaded is shut down and freed before the
        // failing load: one beside the broker, then moved away (a loaded
        // module may be renamed, not deleted).
        const std::string beside = CTempFolder::ProgramFolder() + "lmEngine.dll";
        // FALSE lets CopyFileA overwrite an existing file of that name.
        ASSERT_TRUE(CopyFileA((std::string(original) + "probe\\lmEngine.dll").c_str(), beside.c_str(), FALSE));
        ASSERT_EQ(0, broker.LoadDictionaryEngine(0, &table));
        ASSERT_TRUE(EngineLoaded());
        // The rename leaves the engine mapped but takes it away from beside the broker, so the
        // next load cannot find it.
        ASSERT_TRUE(MoveFileA(beside.c_str(), (CTempFolder::ProgramFolder() + "moved.dll").c_str()));
        EngineFunctionTable again = Untouched();
        // The failing reload still shuts down and frees the engine it held, so nothing named
        // lmEngine.dll stays mapped.
        EXPECT_EQ(-1, broker.LoadDictionaryEngine(0, &again));
        EXPECT_TRUE(IsUntouched(again));
        EXPECT_FALSE(EngineLoaded());
        EXPECT_EQ(0, broker.UnloadEngine());
        // Returning here keeps the copy from starting yet another copy of itself.
        return;
    }

    CTempFolder temp;
    const std::string program = CTempFolder::ProgramFolder();
    char self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, self, MAX_PATH));
    const std::string copy = temp.GetPath() + "lmBrokerTests.exe";
    ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((program + "lmBroker.dll").c_str(), (temp.GetPath() + "lmBroker.dll").c_str(), FALSE));

    // The filter runs only this test in the copy, which then finds the variable and takes the
    // child branch.
    std::string command = "\"" + copy + "\" --gtest_filter=BrokerWithoutEngine.* --gtest_color=no";
    // The variable is set only around CreateProcessA. With a null environment the child inherits
    // the parent's, and clearing it right after keeps this process's later runs of this test from
    // taking the child branch.
    SetEnvironmentVariableA(kChildVariable, program.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write into its command-line argument, so it gets the string's own buffer.
    // The child's working folder is the temp folder.
    BOOL started = CreateProcessA(copy.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  temp.GetPath().c_str(), &startup, &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    ASSERT_TRUE(started) << GetLastError();
    // 120000 ms gives the child two minutes to finish.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 120000));
    // Starting at 1 means a failed GetExitCodeProcess still reads as a failure. The child's gtest
    // run exits 0 only when its checks pass.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(0u, exitCode) << "the copy's checks failed (its output is above)";
}
}  // namespace
