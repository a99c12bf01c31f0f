/*
 * Tests the process helpers (splitting a command line, running a program with a time-out, and
 * starting one without waiting) and the dial-up service built on them. Every test that writes
 * files gets its own folder from TestFolder. The dial-up tests swap in fake interface and proxy
 * sources through the fixture, which resets them after each test. Dial and hang-up commands are
 * read from a settings file that each test writes with TIniFile.
 */
#include "platform/os/Dialup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/os/Process.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Named after the running test, so tests never share output files; the folder is created if
// missing.
AnsiString TestFolder() {
    const AnsiString folder = AnsiString(VEMLOR_TEST_OUTPUT) + "/dialup/" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    ForceDirectories(folder);
    return folder;
}

// Doubled quotes inside a quoted group give one quote, so "say ""hi""" becomes say "hi", and a
// bare "" gives an empty argument; blanks and tabs at either end give nothing.
TEST(ProcessTest, CommandLinesSplitAtBlanksAndQuotesGroupWithDoubledQuotesInside) {
    EXPECT_EQ((std::vector<AnsiString>{"setup.exe", "/S", "C:\\Program Files", "say \"hi\"", ""}),
              SplitCommandLine("  setup.exe /S \"C:\\Program Files\"\t\"say \"\"hi\"\"\" \"\" "));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

TEST(ProcessTest, ArgumentsReachTheProgramAsTheyStandAndNoShellSeesThem) {
    const AnsiString folder = TestFolder();
    const AnsiString out = folder + "args.txt";
    // $1 stays one argument with its blanks, semicolon and substitution unrun.
    const TProcessResult r = RunProcess("/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$2\" > \"$0\"", out,
                                                    "a b; touch hacked", "$(id)"}, 10000);
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(0, r.ExitCode);
    EXPECT_EQ("a b; touch hacked|$(id)", ReadFileBytes(out));
    EXPECT_FALSE(FileExists(folder + "hacked"));

    // The exit code comes through as the program set it, while a program that cannot be run
    // reports Started false rather than an exit code.
    EXPECT_EQ(3, RunProcess("/bin/sh", {"-c", "exit 3"}, 10000).ExitCode);
    EXPECT_FALSE(RunProcess(folder + "missing-program", {}, 10000).Started);
}

TEST(ProcessTest, ACommandScriptWithoutAnInterpreterLineRunsUnderTheShellWithItsArgumentsAsTheyStand) {
    const AnsiString folder = TestFolder();
    const AnsiString script = folder + "dial script";
    // No "#!" line: the kernel refuses it, a shell runs it.
    WriteFileAtomic(script, "printf '%s|%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/args.txt\"\nexit 4\n");
    ASSERT_EQ(0, chmod(script.c_str(), 0700));
    const TProcessResult r = RunProcess(script, {"a b; touch hacked", "$(id)"}, 10000);
    ASSERT_TRUE(r.Started);
    EXPECT_EQ(4, r.ExitCode);
    EXPECT_EQ("a b; touch hacked|$(id)", ReadFileBytes(folder + "args.txt"));
    EXPECT_FALSE(FileExists(folder + "hacked"));

    // As the dial and hang-up commands of the settings file.
    WriteFileAtomic(script, "printf '%s' \"$*\" > \"$(dirname \"$0\")/args.txt\"\n");
    ASSERT_EQ(0, chmod(script.c_str(), 0700));
    const AnsiString settings = folder + "dialup.ini";
    TIniFile ini(settings);
    // The path is quoted because of its blank; hang-up adds the link name after "off", as the
    // check below shows.
    ini.WriteString("Dialup", "Dial", "\"" + script + "\" provider");
    ini.WriteString("Dialup", "HangUp", "\"" + script + "\" off");
    TDialupService service(settings);
    EXPECT_EQ(0, service.Dial());
    EXPECT_EQ("provider", ReadFileBytes(folder + "args.txt"));
    EXPECT_EQ(0, service.HangUp({"ppp0", true}));
    EXPECT_EQ("off ppp0", ReadFileBytes(folder + "args.txt"));

    // A file that is not executable still cannot be started; nor, started
    // and not waited for, can a script without its "#!" line.
    ASSERT_EQ(0, chmod(script.c_str(), 0600));
    EXPECT_FALSE(RunProcess(script, {}, 10000).Started);
    ASSERT_EQ(0, chmod(script.c_str(), 0700));
    AnsiString error;
    EXPECT_FALSE(StartProcess(script, {}, "", &error));
}

TEST(ProcessTest, AProgramOverItsTimeOutIsKilled) {
    // A 50 ms limit against a 30 s sleep.
    const TProcessResult r = RunProcess("sleep", {"30"}, 50);
    EXPECT_TRUE(r.Started);
    EXPECT_TRUE(r.TimedOut);
}

TEST(ProcessTest, AStartedProgramRunsInItsFolderWithoutBeingWaitedFor) {
    const AnsiString folder = TestFolder();
    const AnsiString fifo = folder + "pwd.fifo";
    DeleteFile(fifo);
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The program blocks on the pipe until the test reads it, so StartProcess
    // returning proves that it did not wait.
    AnsiString error;
    ASSERT_TRUE(StartProcess("/bin/sh", {"-c", "pwd > pwd.fifo"}, folder, &error)) << error;
    // pwd prints the folder without its trailing slash.
    EXPECT_EQ(ExcludeTrailingPathDelimiter(folder) + "\n", ReadFileBytes(fifo));

    EXPECT_FALSE(StartProcess(folder + "missing-program", {}, "", &error));
    EXPECT_FALSE(error.empty());
}

class TDialupTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An empty source is set again so the next test does not inherit this test's fakes.
        SetNetInterfaceSource({});
        SetProxyConfiguredSource({});
    }
    void Interfaces(std::vector<TNetInterface> List) {
        // The list is captured by value, so it outlives this call.
        SetNetInterfaceSource([List] { return List; });
    }
};

TEST_F(TDialupTest, ConnectedStateComesFromActiveInterfacesAndTheProxy) {
    SetProxyConfiguredSource([] { return false; });
    // With eth0 up the state is ncLan; a ppp link that is up gives ncModem; lo together with a ppp
    // link that is down gives 0.
    Interfaces({{"lo", true, true, false}, {"eth0", true, false, false}});
    EXPECT_EQ(ncLan, GetInternetConnectedState());
    Interfaces({{"lo", true, true, false}, {"eth0", false, false, false}, {"ppp0", true, false, true}});
    EXPECT_EQ(ncModem, GetInternetConnectedState());
    Interfaces({{"lo", true, true, false}, {"ppp0", false, false, true}});
    EXPECT_EQ(0, GetInternetConnectedState());

    // The proxy adds the ncProxy bit on top of the link state.
    SetProxyConfiguredSource([] { return true; });
    Interfaces({{"eth0", true, false, false}});
    EXPECT_EQ(ncLan | ncProxy, GetInternetConnectedState());
    // A proxy does not make an offline machine online.
    Interfaces({});
    EXPECT_EQ(0, GetInternetConnectedState());
}

TEST_F(TDialupTest, ListsDialupLinksOnlyWhenThereIsRoomForAll) {
    std::vector<TNetInterface> list{{"eth0", true, false, false}};
    // Twelve ppp links, of which only ppp7 is up; eth0 is not listed among them.
    for (int i = 0; i < 12; ++i) list.push_back({"ppp" + std::to_string(i), i == 7, false, true});
    Interfaces(list);
    TDialupService service(TestFolder() + "none.ini");
    std::vector<TDialupConnection> found;
    // Room for 11 of the 12 links gives BufferTooSmall and leaves the list empty rather than
    // partly filled.
    EXPECT_EQ(dialup_errors::BufferTooSmall, service.EnumConnections(found, 11));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(0, service.EnumConnections(found, 100));
    ASSERT_EQ(12u, found.size());
    EXPECT_EQ("ppp7", found[7].Name);
    EXPECT_TRUE(found[7].Connected);
    EXPECT_FALSE(found[0].Connected);
}

TEST_F(TDialupTest, CommandsComeFromTheSettingsFileAndHangUpNamesTheLink) {
    const AnsiString folder = TestFolder();
    EXPECT_FALSE(TDialupService(folder + "missing.ini").Available());

    const AnsiString ini = folder + "update.ini";
    DeleteFile(ini);
    TIniFile file(ini);
    file.WriteString("Dialup", "Dial", "/bin/false");
    // After splitting, the doubled quotes let sh receive printf %s "$1" > 'folder/hungup', with
    // "hangup" as $0 and the link name as $1.
    file.WriteString("Dialup", "HangUp", "/bin/sh -c \"printf %s \"\"$1\"\" > '" + folder + "hungup'\" hangup");
    TDialupService service(ini);
    EXPECT_TRUE(service.Available());
    // /bin/false exits non-zero, which Dial reports as CommandFailed.
    EXPECT_EQ(dialup_errors::CommandFailed, service.Dial());
    EXPECT_EQ(0, service.HangUp({"ppp3", true}));
    EXPECT_EQ("ppp3", ReadFileBytes(folder + "hungup"));
}

}  // namespace
