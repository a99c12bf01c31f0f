/*
 * Drives TUpdater end to end against a local HTTP server and real files, through its public
 * commands only. Each test gets a fresh folder, serves a description and packages from fixed
 * paths, starts a fetch or run, and pumps the event loop until the recording view shows how the
 * run ended. TRecordingView stands in for the windows: it records every status, message, question
 * and progress notice, and answers Confirm from a script. Its OnShow and OnProgress hooks let a
 * test act in the middle of a download. Assertions then read the folder for saved packages,
 * leftover temporary files and the versions recorded in update.ini.
 */
#include "updater/Updater.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/os/Http.h"
#include "platform/os/tests/TestHttpServer.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TestSupport.h"
#include "updater/uAdvHttp.h"

namespace {

// Pumps events until the condition holds. It has no time-out of its own, so every caller's
// condition must be one the run is sure to reach.
template <class F>
void RunUntil(F Condition) {
    while (!Condition()) WaitForEvents();
}

// Records what the run shows; answers questions from a script.
class TRecordingView : public TUpdaterView {
public:
    void SetStatus(const AnsiString& Text) override { Statuses.push_back(Text); }
    void SetLines(const std::vector<AnsiString>& L) override { Lines = L; }
    void ShowInfo(const AnsiString& Text) override { Infos.push_back(Text); }
    void ShowError(const AnsiString& Text) override { Errors.push_back(Text); }
    // Takes one scripted answer per question. With the script empty the answer is No, so a
    // question a test did not expect declines. For example, Answers {true} says Yes to the first
    // question and No to any later one.
    bool Confirm(const AnsiString& Text) override {
        Questions.push_back(Text);
        const bool yes = !Answers.empty() && Answers.front();
        if (!Answers.empty()) Answers.pop_front();
        return yes;
    }
    // OnShow runs after the file name is recorded and Visible is set. The Stop test uses it to
    // wrap the HTTP completion handler at the moment the package request is under way.
    void ShowProgress(const AnsiString& FileName) override {
        Shown.push_back(FileName);
        Visible = true;
        if (OnShow) OnShow();
    }
    // Position and Max are dropped; tests compare only the text. OnProgress lets a test open a
    // gate, release a drip or press Stop between pieces.
    void Progress(const AnsiString& Text, Integer, Integer) override {
        ProgressTexts.push_back(Text);
        if (OnProgress) OnProgress();
    }
    // Clearing Visible is all it does, so "Visible is false" is how tests see that an end of the
    // run closed the dialog.
    void HideProgress() override { Visible = false; }
    void CloseMain() override { Closed = true; }

    // True once the run has shown a message. A Stop or an HTTP error shows no message and only
    // writes the status line, so Run also waits on Busy and Closed.
    bool Ended() const { return !Infos.empty() || !Errors.empty(); }

    std::vector<AnsiString> Statuses, Lines, Infos, Errors, Questions, Shown, ProgressTexts;
    std::deque<bool> Answers;
    std::function<void()> OnProgress, OnShow;
    bool Visible = false;
    bool Closed = false;
};

// The exact texts the run shows for its common ends; tests compare whole strings, so a changed
// message in the updater must change here too. kNoDescription covers both a body that is not a
// description and an error status.
const AnsiString kWrongSize = "Stažený soubor je poškozen, spustťe aktualizaci znovu.";
const AnsiString kSaveFailed = "Nelze uložit stažený instalační soubor.";
const AnsiString kFinished = "Aktualizace byla úspěšně dokončena.";
const AnsiString kFailed = "Chyba při stahování souboru.";
const AnsiString kNoDescription = "Nepodařilo se stahnout aktualizační soubor, zkontrolujte nastavení";

class TUpdaterTest : public ::testing::Test {
protected:
    // The folder is named after the test and wiped first, so files left by an earlier run cannot
    // satisfy a FileExists or version check.
    void SetUp() override {
        Folder = AnsiString(VEMLOR_TEST_OUTPUT) + "/updater/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::system(("rm -rf '" + Folder + "'").c_str());
        ForceDirectories(Folder);
        auto& s = Server.Server();
        // The description route logs its path and answers with whatever Description and
        // DescriptionStatus hold when the request arrives, so a test can change them between
        // fetches.
        s.Get("/updclnt/update.dat", [this](const httplib::Request& Req, httplib::Response& Res) {
            Log(Req.path);
            // DescriptionStatus is atomic because this handler runs on the server's thread while
            // the test thread sets it.
            Res.status = DescriptionStatus;
            Res.set_content(Description, "text/plain");
        });
        // Routes that log let a test prove whether a package was fetched at all. moved.zip does
        // not log but redirects to client.zip, which does. missing.zip and loop.zip do not log.
        s.Get("/pkg/plugin.sh", [this](const httplib::Request& Req, httplib::Response& Res) {
            Log(Req.path);
            Res.set_content(TTestHttpServer::Pattern(40000), "application/octet-stream");
        });
        s.Get("/pkg/client.zip", [this](const httplib::Request& Req, httplib::Response& Res) {
            Log(Req.path);
            Res.set_content("ZIP", "application/zip");
        });
        s.Get("/pkg/moved.zip", [this](const httplib::Request&, httplib::Response& Res) {
            Res.set_redirect(Server.Url("/pkg/client.zip"));
        });
        s.Get("/pkg/bad.zip", [this](const httplib::Request& Req, httplib::Response& Res) {
            Log(Req.path);
            Res.set_content("BAD", "application/zip");
        });
        s.Get("/pkg/missing.zip", [](const httplib::Request&, httplib::Response& Res) {
            Res.status = 404;
            Res.set_content("404", "text/plain");
        });
        // As the tests use them, each gated body sends 20000 of its 50000 bytes at once and holds
        // the rest until Gate().Open(). With the extra flag, cut.zip's body then ends short of its
        // announced length.
        Server.ServeGated("/pkg/cut.zip", 50000, 20000, true);
        Server.ServeGated("/pkg/slow.zip", 50000, 20000);
        // Far more than a drip of 2 bytes a piece brings in before the time-out:
        // only the network's waits count towards it, and on a fast machine
        // a short body would be in before they added up.
        Server.ServeDrip("/pkg/drip.zip", 10000000);
        Server.ServeDrip("/pkg/dropped.zip", 100000, 10);
        // Announces 500000 bytes but sends about 80 KB before closing, as the failure test
        // describes.
        Server.ServeShort("/pkg/short.zip", 500000, 80 * 1024);
        // Redirects to itself, so the client follows redirects until it gives up.
        s.Get("/pkg/loop.zip", [this](const httplib::Request&, httplib::Response& Res) {
            Res.set_redirect(Server.Url("/pkg/loop.zip"));
        });
        Server.Start();
        // Closed after Start so that every gated body stops after its first part until a test
        // opens the gate.
        Server.Gate().Close();

        // The updater keeps raw pointers to Http and View, so TearDown destroys the updater before
        // Http, and View outlives both as a member.
        Http = std::make_unique<TAdvHttp>(nullptr);
        Updater = std::make_unique<TUpdater>(Http.get(), &View, Folder);
        // Adding the process id keeps test processes from answering one another's single-instance
        // line. The helper in the first test serves this same name.
        Updater->InstanceName = "OnlyOneSMS Vemlor updater-test-" + std::to_string(getpid());
        Updater->Settings = [] { return TConnectionSettings(); };
        // The updater's stored address lives in the test folder's update.ini under [TfUpdate].
        // Installed reads recorded versions from [Version] in the same file.
        Updater->ReadUpdateURL = [this](const AnsiString& Default) {
            return TIniFile(Folder + "update.ini").ReadString("TfUpdate", "UpdateURL", Default);
        };
        Updater->WriteUpdateURL = [this](const AnsiString& Value) {
            TIniFile(Folder + "update.ini").WriteString("TfUpdate", "UpdateURL", Value);
        };
        // Saves the updater's default launcher before the recorder replaces it; only the
        // cannot-be-started test puts it back.
        FileLauncher = Updater->Launch;
        // Records "file|params" and reports success, so no package is really started. A package
        // without Params shows as a trailing "|".
        Updater->Launch = [this](const AnsiString& File, const AnsiString& Params) {
            Launched.push_back(File + "|" + Params);
            return true;
        };
    }
    void TearDown() override {
        Updater.reset();
        Http.reset();
    }

    // Server handlers log from the server's thread while tests read the log on theirs, hence the
    // lock around both.
    void Log(const std::string& Path) {
        std::lock_guard lock(LogLock);
        Requested.push_back(Path);
    }
    bool Logged(const std::string& Path) {
        std::lock_guard lock(LogLock);
        return std::find(Requested.begin(), Requested.end(), Path) != Requested.end();
    }
    // The temporary files of writers in the folder, with their sizes; the
    // settings file's lock file is none.
    static std::map<std::string, std::uintmax_t> TempFiles(const AnsiString& Dir) {
        std::map<std::string, std::uintmax_t> found;
        for (const auto& entry : std::filesystem::directory_iterator(Dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".~", 0) == 0 && !name.ends_with(".lock")) found[name] = entry.file_size();
        }
        return found;
    }

    // One package section.
    AnsiString Package(const AnsiString& Name, const AnsiString& File, Int64 Size, const AnsiString& Extra = "") {
        return "[" + Name + "]\nVersion=1.5\nFileName=" + File + "\nSize=" + std::to_string(Size) + "\n" + Extra +
               "[Info" + Name + "]\n1=" + Name + " is new\n";
    }
    // PrepareConnection must ask for an immediate poll, which a local server always allows, and
    // Poll must start the fetch. ASSERT here only leaves the helper, not the test. The wait ends
    // at the second status when it is empty, the clear the answer's handler does before parsing.
    void Fetch(const AnsiString& Base = "") {
        TIniFile(Folder + "update.ini")
            .WriteString("TfUpdate", "UpdateURL", Base.empty() ? AnsiString(Server.Url("/updclnt/")) : Base);
        ASSERT_TRUE(Updater->PrepareConnection());
        ASSERT_TRUE(Updater->Poll());
        // The answer's handler first clears the status, then parses.
        RunUntil([&] { return View.Statuses.size() >= 2 && View.Statuses.back().empty(); });
    }
    // A finished run keeps Busy set, so success and refusals end this wait through their message.
    // An HTTP error ends it through Busy, and an exclusive installer through Closed.
    void Run() {
        Updater->StartUpdate();
        RunUntil([&] { return View.Ended() || View.Closed || !Updater->Busy(); });
    }
    // An empty string means the package's version was never recorded.
    AnsiString Installed(const AnsiString& Name) {
        return TIniFile(Folder + "update.ini").ReadString("Version", Name, "");
    }

    AnsiString Folder;
    TTestHttpServer Server;
    std::string Description;
    std::atomic<int> DescriptionStatus{200};
    std::mutex LogLock;
    std::vector<std::string> Requested;
    TRecordingView View;
    std::unique_ptr<TAdvHttp> Http;
    std::unique_ptr<TUpdater> Updater;
    // Each entry is "file|params" for a package the recorder "started", in order.
    std::vector<AnsiString> Launched;
    // The run's own launcher, before the test's recorder took its place.
    std::function<bool(const AnsiString&, const AnsiString&)> FileLauncher;
};

TEST_F(TUpdaterTest, ClosesTheClientThenFetchesShowsDownloadsAndInstallsTwoPackages) {
    // A running client, in a process of its own, is asked to close first.
    const std::string command =
        std::string("'") + VEMLOR_INSTANCE_HELPER + "' serve '" + Updater->InstanceName + "'";
    FILE* client = popen(command.c_str(), "r");
    char line[32] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, client));
    ASSERT_STREQ("READY\n", line);
    Updater->CloseMainProgram();
    ASSERT_TRUE(std::fgets(line, sizeof line, client));
    EXPECT_STREQ("CLOSED\n", line);
    // An exit status of 0 shows that the helper closed on the request, not that it was killed.
    EXPECT_EQ(0, pclose(client));
    ASSERT_EQ(1u, View.Infos.size());
    EXPECT_EQ("Před provedením aktualizace je nutné ukončit hlavní aplikaci, kliknutím na OK ji zavřete.",
              View.Infos[0]);
    View.Infos.clear();

    // Plugin goes into the Plugins subfolder and is started after download. Client has neither
    // key, so it is saved in the folder root and never launched.
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" +
                  Package("Plugin", "plugin.sh", 40000, "OutputDir=Plugins\nRun=1\n") +
                  Package("Client", "client.zip", 3);
    Fetch();
    EXPECT_EQ((std::vector<AnsiString>{"Plugin is new (1.50)", "", "Client is new (1.50)", ""}), View.Lines);
    EXPECT_EQ((std::vector<AnsiString>{"Plugin", "Client"}), *Updater->Queue());
    EXPECT_EQ("Zjišťuji informace o nové verzi.", View.Statuses.front());

    Run();
    EXPECT_EQ((std::vector<AnsiString>{kFinished}), View.Infos);
    EXPECT_EQ(kFinished, View.Statuses.back());
    EXPECT_FALSE(View.Visible);
    EXPECT_TRUE(View.Errors.empty());
    EXPECT_EQ((std::vector<AnsiString>{"plugin.sh", "client.zip"}), View.Shown);
    // At least a notice per 16 KB piece of the first package, then one for the second.
    ASSERT_GE(View.ProgressTexts.size(), 4u);
    // The figures use whole kilobytes rounded down: 40000 / 1024 gives 39, and client.zip's 3
    // bytes give 0.
    EXPECT_EQ("Staženo 39 KB z 39 KB", View.ProgressTexts[View.ProgressTexts.size() - 2]);
    EXPECT_EQ("Staženo 0 KB z 0 KB", View.ProgressTexts.back());
    EXPECT_TRUE(ReadFileBytes(Folder + "Plugins/plugin.sh") == TTestHttpServer::Pattern(40000));
    EXPECT_EQ("ZIP", ReadFileBytes(Folder + "client.zip"));
    struct stat st {};
    ASSERT_EQ(0, stat((Folder + "Plugins/plugin.sh").c_str(), &st));
    // The saved package is made executable, which the plugin's start relies on.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ((std::vector<AnsiString>{Folder + "Plugins/plugin.sh|"}), Launched);
    EXPECT_EQ("1.5", Installed("Plugin"));
    EXPECT_EQ("1.5", Installed("Client"));
    // The stored base ends in "/" and is not doubled.
    EXPECT_EQ(Server.Url("/pkg/"), TIniFile(Folder + "update.ini").ReadString("TfUpdate", "UpdateURL", ""));
    EXPECT_EQ("/updclnt/update.dat", Requested.front());

    // Nothing newer now; the command does nothing after a finished run.
    Updater->StartUpdate();
    EXPECT_EQ(1u, View.Infos.size());
    // Cleanup removes the fetched description file but keeps the settings file with its address
    // and versions.
    Updater->Cleanup();
    EXPECT_FALSE(FileExists(Folder + "update.dat"));
    EXPECT_TRUE(FileExists(Folder + "update.ini"));
}

// Every case must end with the wrong-size error, no target file, no recorded version and no
// temporary file left behind.
TEST_F(TUpdaterTest, ShortErrorPageAndOverlongBodiesAreRefusedUnsaved) {
    struct TCase {
        AnsiString File;
        Int64 Size;
    };
    // One byte short of the announced size, a 404 page of exactly the
    // announced size, and a body longer than announced, which is stopped
    // there (the rest is held back for good).
    for (const TCase& c : {TCase{"client.zip", 4}, TCase{"missing.zip", 3}, TCase{"slow.zip", 10000}}) {
        SCOPED_TRACE(c.File + " " + std::to_string(c.Size));
        // A fresh view per case, because messages and statuses are compared as whole lists.
        View = TRecordingView();
        Description = "[Setup]\nMainURL=" + Server.Url("/pkg") + "\n" + Package("Client", c.File, c.Size);
        Fetch();
        Run();
        EXPECT_EQ((std::vector<AnsiString>{kWrongSize}), View.Errors);
        EXPECT_EQ(kWrongSize, View.Statuses.back());
        EXPECT_FALSE(FileExists(Folder + c.File));
        EXPECT_EQ("", Installed("Client"));
        EXPECT_FALSE(View.Visible);
        EXPECT_TRUE(TempFiles(Folder).empty());
    }
}

TEST_F(TUpdaterTest, PackagesWithoutARecordableNameOrAKnownSizeAreRefusedUnfetchedAndTheRestInstalled) {
    auto bad = [](const AnsiString& Name, const AnsiString& Size) {
        return "[" + Name + "]\nVersion=1.5\nFileName=bad.zip\n" + Size + "[Info" + Name + "]\n1=x\n";
    };
    // The names contain "=", begin with ";" or "[", or are empty, none of which can be written
    // back as a version key. The sizes are missing, zero or negative. All of these point at
    // bad.zip, so a single logged request would show that one was fetched.
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + bad("a=b", "Size=3\n") +
                  bad(";note", "Size=3\n") + bad("[x", "Size=3\n") + bad("", "Size=3\n") + bad("NoSize", "") +
                  bad("Zero", "Size=0\n") + bad("Negative", "Size=-3\n") + Package("Client", "client.zip", 3);
    Fetch();
    // All eight are queued: the checks happen as each package comes up in the run, not when the
    // description is parsed.
    ASSERT_EQ(8u, Updater->Queue()->size());
    Updater->StartUpdate();
    // Run cannot be used here, because the first refusal shows an error and would end its wait at
    // once. This waits for the good package, or for a refused one being fetched.
    RunUntil([&] { return Installed("Client") == "1.5" || Logged("/pkg/bad.zip"); });
    auto name = [](const char* N) {
        return "Balíček „" + AnsiString(N) + "“ má v popisu aktualizace neplatný název, nebude stažen.";
    };
    auto size = [](const char* N) {
        return "Balíček „" + AnsiString(N) + "“ nemá v popisu aktualizace platnou velikost, nebude stažen.";
    };
    EXPECT_EQ((std::vector<AnsiString>{name("a=b"), name(";note"), name("[x"), name(""), size("NoSize"), size("Zero"),
                                       size("Negative")}),
              View.Errors);
    EXPECT_FALSE(Logged("/pkg/bad.zip"));
    EXPECT_FALSE(FileExists(Folder + "bad.zip"));
    EXPECT_EQ("ZIP", ReadFileBytes(Folder + "client.zip"));
    // Not everything was installed: no word of success, the last refusal stays in sight.
    EXPECT_TRUE(View.Infos.empty());
    // The seven refusals come in description order, so the last one, "Negative", is what the
    // status line keeps.
    EXPECT_EQ(size("Negative"), View.Statuses.back());
}

TEST_F(TUpdaterTest, AnExceptionInACompletionHandlerIsShownAndEndsTheRun) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Tool", "client.zip", 3, "Run=1\n") +
                  Package("Later", "bad.zip", 3);
    // A launcher that throws, so the exception escapes the completion handler that saved Tool and
    // reaches the run's catch-all.
    Updater->Launch = [this](const AnsiString& File, const AnsiString&) -> bool {
        Launched.push_back(File);
        throw Exception("Cannot start " + File);
    };
    Fetch();
    Updater->StartUpdate();
    // The wait is on the launcher call itself; after it, the error shown, the cleared busy mark
    // and the unfetched Later show that the run was ended, not continued.
    RunUntil([&] { return !Launched.empty(); });
    EXPECT_EQ((std::vector<AnsiString>{"Cannot start " + Folder + "client.zip"}), View.Errors);
    EXPECT_FALSE(Updater->Busy());
    EXPECT_FALSE(View.Visible);
    EXPECT_FALSE(Logged("/pkg/bad.zip"));
}

TEST_F(TUpdaterTest, APackageIsStreamedIntoATemporaryFileBesideItsTargetAndPutInPlaceWhole) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" +
                  Package("Slow", "slow.zip", 50000, "OutputDir=Plugins\n");
    Fetch();
    Int64 held = -1;
    std::map<std::string, std::uintmax_t> temps;
    // Once the part sent at once is in, before the rest is let go.
    View.OnProgress = [&] {
        if (held >= 0 || Http->ReceivedBytes() < 20000) return;
        held = Http->ResponseBody()->Size();
        temps = TempFiles(Folder + "Plugins");
        Server.Gate().Open();
    };
    Run();
    // The buffer holds at most one 16 KB piece, so the first 20000 bytes are already on disk
    // rather than in memory.
    EXPECT_LE(held, 16384);
    ASSERT_EQ(1u, temps.size());
    EXPECT_EQ(0u, temps.begin()->first.rfind(".~slow.zip.", 0)) << temps.begin()->first;
    // The temporary file sits in the target's own folder and already holds exactly the 20000 bytes
    // received. After the run it has been renamed onto the target.
    EXPECT_EQ(20000u, temps.begin()->second);
    EXPECT_EQ((std::vector<AnsiString>{kFinished}), View.Infos);
    EXPECT_TRUE(ReadFileBytes(Folder + "Plugins/slow.zip") == TTestHttpServer::Pattern(50000));
    EXPECT_TRUE(TempFiles(Folder + "Plugins").empty());
}

TEST_F(TUpdaterTest, ADrippingServerIsSeenPieceByPieceAndEndedByTheLowSpeedLimit) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Drip", "drip.zip", 10000000);
    Fetch();
    // A drip of 2 bytes per notice never comes near this. The window is long
    // enough for the first pieces to come in on a busy machine, whose
    // connection and headers alone may take tens of milliseconds.
    Http->SetLowSpeedLimit(10000000);
    Http->SetLowSpeedTime(200);
    std::vector<Int64> received;
    // Each notice records the byte count and releases the next drip, so each piece is seen before
    // the next is sent.
    View.OnProgress = [&] {
        received.push_back(Http->ReceivedBytes());
        Server.Drip().Release();
    };
    Run();
    ASSERT_GE(received.size(), 2u);
    Int64 before = 0;
    // The byte counts must rise strictly and by no more than 2 a notice, so every drip surfaces as
    // its own progress call and none are batched.
    for (const Int64 r : received) {
        EXPECT_GT(r, before);
        EXPECT_LE(r - before, 2);
        before = r;
    }
    EXPECT_LT(received.back(), 10000000);
    EXPECT_EQ(http_errors::Timeout, Http->LastError());
    EXPECT_EQ("Chyba při stahování souboru.", View.Statuses.back());
    EXPECT_FALSE(Updater->Busy());
    EXPECT_FALSE(FileExists(Folder + "drip.zip"));
    EXPECT_TRUE(TempFiles(Folder).empty());
}

TEST_F(TUpdaterTest, NamesThatLeadOutOfTheProgramFolderAreNotEvenFetchedAndSaidToBeOutside) {
    const AnsiString folder = ExcludeTrailingPathDelimiter(Folder);
    auto outside = [&](const AnsiString& Named, const AnsiString& Dir) {
        return "Server uvádí pro balíček „Evil“ soubor „" + Named + "“, který leží mimo složku " + Dir +
               "; balíček nebude stažen.";
    };
    struct TCase {
        AnsiString Extra, Error;
    };
    // The cases are: "..", ".." behind a backslash within OutputDir Plugins, an OutputDir of "..",
    // an absolute OutputDir, and no FileName. The message names the path as given and the folder
    // it escapes, which is Plugins for the second case.
    for (const TCase& c :
         {TCase{"FileName=../evil.sh\n", outside("../evil.sh", folder)},
          TCase{"FileName=..\\evil.sh\nOutputDir=Plugins\n", outside("Plugins/..\\evil.sh", folder + "/Plugins")},
          TCase{"FileName=client.zip\nOutputDir=../outside\n", outside("../outside/client.zip", folder)},
          TCase{"FileName=client.zip\nOutputDir=/tmp\n", outside("/tmp/client.zip", folder)},
          TCase{"", "Balíček „Evil“ nemá v popisu aktualizace název souboru, nebude stažen."}}) {
        SCOPED_TRACE(c.Extra);
        View = TRecordingView();
        Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n[Evil]\nVersion=2\nSize=3\n" + c.Extra +
                      "[InfoEvil]\n1=x\n" + Package("Client", "client.zip", 3);
        Fetch();
        // Cleared after the fetch so that only package requests are compared below.
        Requested.clear();
        Run();
        // The next package is under way at once, or the run has ended.
        RunUntil([&] { return Installed("Client") == "1.5" || View.Shown.empty(); });
        EXPECT_EQ((std::vector<AnsiString>{c.Error}), View.Errors);
        // The rest of the run goes on; it ends without a word of success.
        EXPECT_EQ((std::vector<AnsiString>{"/pkg/client.zip"}), Requested);
        EXPECT_TRUE(View.Infos.empty());
        EXPECT_EQ(c.Error, View.Statuses.back());
        EXPECT_EQ("", Installed("Evil"));
        // Erasing the recorded versions lets Client be offered again in the next case.
        TIniFile(Folder + "update.ini").EraseSection("Version");
    }
    // The "../outside" case created no folder outside the program folder.
    EXPECT_FALSE(DirectoryExists(Folder + "../outside"));
}

TEST_F(TUpdaterTest, ADescriptionOverItsSizeLimitIsRefusedBeforeAnythingIsSaved) {
    const std::string good = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Client", "client.zip", 3);
    Description = good;
    Fetch();
    ASSERT_EQ((std::vector<AnsiString>{"Client"}), *Updater->Queue());
    // Lines a reader would take, past the limit.
    View = TRecordingView();
    Description = "[Setup]\nMainURL=http://127.0.0.1:1/elsewhere/\n" + Package("Other", "bad.zip", 3);
    while (Description.size() <= kMaxDescription) Description += "; " + std::string(1000, 'x') + "\n";
    Updater->RequestUpdateInfo();
    RunUntil([&] { return View.Statuses.size() >= 2 && !View.Errors.empty(); });
    const AnsiString refused = "Popis aktualizace je větší než povolených 1024 KB, nebyl uložen.";
    EXPECT_EQ((std::vector<AnsiString>{refused}), View.Errors);
    EXPECT_EQ(refused, View.Statuses.back());
    // The previous description stays byte for byte on disk and in the queue: the oversized one is
    // refused before any of it is saved.
    EXPECT_TRUE(ReadFileBytes(Folder + "update.dat") == good);
    EXPECT_TRUE(TempFiles(Folder).empty());
    EXPECT_EQ((std::vector<AnsiString>{"Client"}), *Updater->Queue());
}

TEST_F(TUpdaterTest, ARedirectIsFollowedAndATruncatedBodyFailsTheRun) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Client", "moved.zip", 3);
    Fetch();
    Run();
    EXPECT_EQ((std::vector<AnsiString>{kFinished}), View.Infos);
    // The redirect is followed, but the file is saved under the name the description gives,
    // moved.zip.
    EXPECT_EQ("ZIP", ReadFileBytes(Folder + "moved.zip"));

    View = TRecordingView();
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Cut", "cut.zip", 50000);
    Fetch();
    // Opening the gate at the first notice lets cut.zip's short remainder through, so the transfer
    // ends before its announced length.
    View.OnProgress = [this] { Server.Gate().Open(); };
    Run();
    EXPECT_FALSE(Updater->Busy());
    EXPECT_EQ("Chyba při stahování souboru.", View.Statuses.back());
    EXPECT_FALSE(FileExists(Folder + "cut.zip"));
    EXPECT_TRUE(TempFiles(Folder).empty());
    // A broken transfer is reported only in the status line; no error box is shown.
    EXPECT_TRUE(View.Errors.empty());
}

TEST_F(TUpdaterTest, EveryFailedDownloadClosesTheProgressWindowAndSaysSoInTheStatus) {
    // A redirect loop; a proxy announcing 500,000 bytes that closes after
    // 80 KB; a server that drips and then drops the connection.
    for (const AnsiString file : {"loop.zip", "short.zip", "dropped.zip"}) {
        SCOPED_TRACE(file);
        View = TRecordingView();
        Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Client", file, 500000);
        Fetch();
        // Releasing a drip per notice drives dropped.zip until it drops. The other two paths have
        // no drip and ignore it.
        View.OnProgress = [this] { Server.Drip().Release(); };
        Run();
        // Each file's dialog was opened once, and closed by the failure.
        EXPECT_EQ((std::vector<AnsiString>{file}), View.Shown);
        EXPECT_FALSE(View.Visible);
        EXPECT_EQ(kFailed, View.Statuses.back());
        EXPECT_FALSE(Updater->Busy());
        EXPECT_FALSE(FileExists(Folder + file));
        EXPECT_TRUE(TempFiles(Folder).empty());
        EXPECT_EQ("", Installed("Client"));
    }

    // The server goes away in the middle of the body.
    View = TRecordingView();
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Slow", "cut.zip", 50000);
    Fetch();
    // Stopping the server at the first notice cuts the body mid-transfer, a failure of the
    // connection rather than a short reply.
    View.OnProgress = [this] { Server.Stop(); };
    Run();
    EXPECT_FALSE(View.Visible);
    EXPECT_EQ(kFailed, View.Statuses.back());
    EXPECT_FALSE(FileExists(Folder + "cut.zip"));
    EXPECT_TRUE(TempFiles(Folder).empty());
}

TEST_F(TUpdaterTest, StopEndsTheDownloadQuietlyAndTheCommandWaitsForANewDescription) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Slow", "slow.zip", 50000);
    // With no description fetched there is no queue, so the command neither asks nor shows a
    // dialog.
    Updater->StartUpdate();  // before any description: nothing
    EXPECT_TRUE(View.Shown.empty());
    Fetch();
    // Stop is pressed at the first notice, and a second command is tried while the run still holds
    // its busy mark. Opening the gate afterwards lets the aborted request finish.
    View.OnProgress = [this] {
        Updater->Stop();
        Updater->StartUpdate();  // during the run: nothing
        Server.Gate().Open();
    };
    // The run's own completion handler, counted on its way.
    int completions = 0;
    // The run sets its completion handler before showing the dialog, so wrapping it here counts
    // the one completion of the stopped download and then passes it on.
    View.OnShow = [&] {
        TNotifyEvent runs = Http->OnRequestComplete;
        Http->OnRequestComplete = [&completions, runs](TObject* Sender) {
            ++completions;
            runs(Sender);
        };
    };
    Updater->StartUpdate();
    // Waiting for that completion makes sure the checks below see what the stopped request left
    // behind, not a request still in flight.
    RunUntil([&] { return completions > 0; });
    EXPECT_EQ(1u, View.Shown.size());
    EXPECT_TRUE(Updater->StopMark());
    EXPECT_FALSE(View.Visible);
    // A stop ends quietly, with no information or error message; only the status line says the
    // user stopped it.
    EXPECT_TRUE(View.Ended() == false);
    EXPECT_EQ("Zastaveno uživatelem.", View.Statuses.back());
    EXPECT_FALSE(FileExists(Folder + "slow.zip"));
    EXPECT_TRUE(TempFiles(Folder).empty());
}

TEST_F(TUpdaterTest, FetchingTheDescriptionAgainDuringADownloadLeavesNoTemporaryFile) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Slow", "slow.zip", 50000);
    Fetch();
    Updater->StartUpdate();
    RunUntil([&] { return !View.ProgressTexts.empty(); });
    // The menu command, while the download waits for the rest.
    View.Statuses.clear();
    // A new fetch while the package waits for its held remainder. The temporary file must be gone
    // afterwards, and the new description's queue takes over.
    Updater->RequestUpdateInfo();
    RunUntil([&] { return View.Statuses.size() >= 2 && View.Statuses.back().empty(); });
    EXPECT_TRUE(TempFiles(Folder).empty());
    EXPECT_FALSE(FileExists(Folder + "slow.zip"));
    EXPECT_EQ((std::vector<AnsiString>{"Slow"}), *Updater->Queue());
}

TEST_F(TUpdaterTest, AMainAddressTheComponentCannotFetchFromIsNeverTheNextRunsAddress) {
    const AnsiString good = Server.Url("/updclnt/");
    auto stored = [this] { return TIniFile(Folder + "update.ini").ReadString("TfUpdate", "UpdateURL", ""); };
    // An address with a scheme other than http or https, and one with no scheme at all.
    for (const AnsiString bad : {"ftp://update.example/pkg/", "update.example/pkg/"}) {
        SCOPED_TRACE(bad);
        View = TRecordingView();
        Description = "[Setup]\nMainURL=" + bad + "\n" + Package("Client", "client.zip", 3);
        Fetch(good);
        EXPECT_EQ((std::vector<AnsiString>{"Popis aktualizace uvádí adresu „" + bad +
                                           "“, kterou nelze použít (jen http:// nebo https://); zůstává dosavadní "
                                           "adresa."}),
                  View.Errors);
        // Both the stored address and the one the next PrepareConnection uses stay at the good
        // address that served the description.
        EXPECT_EQ(good, stored());
        ASSERT_TRUE(Updater->PrepareConnection());
        EXPECT_EQ(good, Updater->ServerBase());
    }
    // One that an older build stored gives way to the built-in address.
    TIniFile(Folder + "update.ini").WriteString("TfUpdate", "UpdateURL", "update.example/updclnt");
    ASSERT_TRUE(Updater->PrepareConnection());
    // A stored address with no scheme is not used; the built-in default takes its place.
    EXPECT_EQ(kDefaultUpdateURL, Updater->ServerBase());
}

TEST_F(TUpdaterTest, AnExclusiveInstallerStartsWithItsParametersAndClosesTheUpdater) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" +
                  Package("Setup2", "client.zip", 3, "Exclusive=1\nParams=/S /D=\"C:\\x y\"\n") +
                  Package("Later", "plugin.sh", 40000);
    Fetch();
    // Only Setup2 is queued though Later is new as well, so an exclusive package is offered on its
    // own.
    EXPECT_EQ((std::vector<AnsiString>{"Setup2"}), *Updater->Queue());
    View.Answers = {true};
    Run();
    EXPECT_EQ(1u, View.Questions.size());
    // Params reach the launcher unchanged, quotes and backslashes included.
    EXPECT_EQ((std::vector<AnsiString>{Folder + "client.zip|/S /D=\"C:\\x y\""}), Launched);
    EXPECT_TRUE(View.Closed);
    // The version is recorded before the updater closes, so the next run will not offer it again.
    EXPECT_EQ("1.5", Installed("Setup2"));
}

TEST_F(TUpdaterTest, ADeclinedInstallerStaysUnrecordedSaysWhereItIsAndIsOfferedAgain) {
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" +
                  Package("Setup2", "client.zip", 3, "Exclusive=1\nRun=1\nOutputDir=Setup\nParams=/S\n");
    Fetch();
    View.Answers = {false};
    Run();
    EXPECT_EQ(1u, View.Questions.size());
    // Neither the installer nor the file as a plain program was started.
    EXPECT_TRUE(Launched.empty());
    const AnsiString saved = "Instalace nebyla spuštěna. Instalační soubor client.zip je uložen ve složce " + Folder +
                             "Setup; aktualizace jej nabídne znovu při příštím spuštění.";
    EXPECT_EQ((std::vector<AnsiString>{saved}), View.Infos);
    EXPECT_EQ(saved, View.Statuses.back());
    EXPECT_TRUE(View.Errors.empty());
    EXPECT_FALSE(View.Closed);
    EXPECT_FALSE(View.Visible);
    EXPECT_EQ("ZIP", ReadFileBytes(Folder + "Setup/client.zip"));
    EXPECT_EQ("", Installed("Setup2"));

    // The next run offers it again; agreed to, it starts and is recorded.
    View = TRecordingView();
    // The second fetch reuses the same Description, and the unrecorded version is offered again.
    Fetch();
    EXPECT_EQ((std::vector<AnsiString>{"Setup2 is new (1.50)", ""}), View.Lines);
    View.Answers = {true};
    Run();
    EXPECT_EQ((std::vector<AnsiString>{Folder + "Setup/client.zip|/S"}), Launched);
    EXPECT_TRUE(View.Closed);
    EXPECT_EQ("1.5", Installed("Setup2"));
}

TEST_F(TUpdaterTest, TheLanguageComesFromTheClientsSettingsAndTheInstanceFromItsTitle) {
    EXPECT_EQ("OnlyOneSMS Vemlor", ClientInstanceName());
    // With no settings file in the test folder, the default language name is used.
    EXPECT_EQ(Folder + "Lang\\english.lng", UpdaterLanguageFile(Folder));
    // The client writes "Vemlor.ini"; the name is found whatever its letter case.
    TIniFile(Folder + "Vemlor.ini").WriteString("Tfnastaveni", "ComboBox2_Text", "polish.lng");
    EXPECT_EQ(Folder + "Lang\\polish.lng", UpdaterLanguageFile(Folder));
}

TEST_F(TUpdaterTest, APackageOverTheFileSizeLimitIsReportedAndTheUpdaterLivesOn) {
    // The threadsafe style re-runs the test in a child process, so the file size limit and any
    // crash stay there. The child's result travels only in its exit code, because its EXPECTs do
    // not reach the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // As the program block starts.
            Application->Initialize();
            Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Plugin", "plugin.sh", 40000);
            Fetch();
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 16 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            Run();
            const bool said = View.Errors == std::vector<AnsiString>{kSaveFailed} &&
                              View.Statuses.back() == kSaveFailed && !View.Visible;
            _exit(said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Back in the parent, these checks read the same folder the child used.
    EXPECT_FALSE(FileExists(Folder + "plugin.sh"));
    EXPECT_EQ("", Installed("Plugin"));
    // Only lock files may remain among the ".~" names, so the failed write left no partial
    // package.
    for (const AnsiString& name : ListFiles(Folder, ".~*", faAnyFile))
        EXPECT_EQ(ExtractFileExt(name), ".lock") << name;
}

TEST_F(TUpdaterTest, APackageThatCannotBeStartedIsAnErrorStaysUnrecordedAndIsOfferedAgain) {
    // "ZIP" is no program this machine runs, execute bit or not. Started
    // after its download (Run), and as an installer the user agreed to.
    Updater->Launch = FileLauncher;
    const AnsiString failed = "Stažený soubor " + Folder + "client.zip nelze spustit.";
    // The two ways a package is started: Run=1 after its download, and an exclusive installer the
    // user has just agreed to.
    for (const AnsiString extra : {"Run=1\n", "Exclusive=1\nParams=/S\n"}) {
        SCOPED_TRACE(extra);
        View = TRecordingView();
        View.Answers = {true};
        Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Tool", "client.zip", 3, extra) +
                      Package("Later", "bad.zip", 3);
        Fetch();
        Run();
        EXPECT_EQ((std::vector<AnsiString>{failed}), View.Errors);
        EXPECT_TRUE(View.Infos.empty());
        EXPECT_FALSE(View.Closed);
        EXPECT_EQ("", Installed("Tool"));
        // A failed start ends the run, so Later is never fetched.
        EXPECT_FALSE(Logged("/pkg/bad.zip"));
        View = TRecordingView();
        // The fetch after the failure offers Tool again, because its version was never recorded.
        Fetch();
        ASSERT_FALSE(Updater->Queue()->empty());
        EXPECT_EQ("Tool", Updater->Queue()->front());
    }
}

TEST_F(TUpdaterTest, AnErrorStatusForTheDescriptionLeavesTheOneInHandAndItsAddress) {
    const AnsiString good = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Client", "client.zip", 3);
    Description = good;
    Fetch();
    ASSERT_EQ((std::vector<AnsiString>{"Client"}), *Updater->Queue());
    // A server's "not found" page that happens to read like a description.
    View = TRecordingView();
    // A 404 whose body reads as a good description, with another MainURL; a status other than 200
    // must refuse it all the same.
    DescriptionStatus = 404;
    Description = "[Setup]\nMainURL=http://127.0.0.1:1/elsewhere/\n" + Package("Other", "bad.zip", 3);
    Updater->RequestUpdateInfo();
    RunUntil([&] { return View.Statuses.size() >= 2 && View.Statuses.back().empty(); });
    EXPECT_EQ((std::vector<AnsiString>{kNoDescription}), View.Errors);
    EXPECT_TRUE(ReadFileBytes(Folder + "update.dat") == good);
    // Neither the saved description nor the stored address changed.
    EXPECT_EQ(Server.Url("/pkg/"), TIniFile(Folder + "update.ini").ReadString("TfUpdate", "UpdateURL", ""));
    // What the good one offered can still be installed.
    View = TRecordingView();
    // No new fetch is made, so this run uses the queue from the earlier good description.
    Run();
    EXPECT_EQ((std::vector<AnsiString>{kFinished}), View.Infos);
    EXPECT_EQ("1.5", Installed("Client"));
}

TEST_F(TUpdaterTest, ADescriptionThatCannotBeSavedIsReportedWithTheFileAndTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // As the program block starts: a file over the limit fails to write
            // instead of ending the program.
            Application->Initialize();
            Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Client", "client.zip", 3) +
                          "[InfoClient]\n2=" + std::string(20000, 'x') + "\n";
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 16 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            Fetch();
            for (const AnsiString& e : View.Errors) std::fprintf(stderr, "error: %s\n", e.c_str());
            for (const AnsiString& i : View.Infos) std::fprintf(stderr, "info: %s\n", i.c_str());
            const bool named = View.Errors.size() == 1 &&
                               View.Errors[0].rfind("Popis aktualizace nelze uložit. ", 0) == 0 &&
                               View.Errors[0].find(Folder + "update.dat") != AnsiString::npos;
            _exit(named && View.Infos.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A failed save leaves no description file at all, neither a truncated one nor the temporary
    // file renamed into place.
    EXPECT_FALSE(FileExists(Folder + "update.dat"));
}

TEST_F(TUpdaterTest, DescriptionsThatOfferNothingSaySo) {
    Description = "<html>Server error</html>";
    Fetch();
    EXPECT_EQ((std::vector<AnsiString>{"Nepodařilo se stahnout aktualizační soubor, zkontrolujte nastavení"}),
              View.Errors);
    EXPECT_TRUE(View.Infos.empty());

    View = TRecordingView();
    // Recording the same 1.5 as installed means the description offers nothing newer.
    TIniFile(Folder + "update.ini").WriteString("Version", "Client", "1.5");
    Description = "[Setup]\nMainURL=" + Server.Url("/pkg/") + "\n" + Package("Client", "client.zip", 3);
    // A base without a trailing "/" still finds update.dat.
    Fetch(Server.Url("/updclnt"));
    EXPECT_EQ((std::vector<AnsiString>{"Žádná nová verze."}), View.Infos);
    EXPECT_TRUE(Updater->Queue()->empty());
}

}  // namespace
