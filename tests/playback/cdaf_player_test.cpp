// The codec plug-in host, driven through scripted plug-ins built with the tests.
#include "playback/cdaf_player.h"

#include "common/registry_key.h"
#include "platform/app_profile.h"
#include "platform/environment.h"
#include "support/raw_store.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using playback::AudioFileChooser;
using playback::AudioFileRequest;
using playback::CDAFPlayer;
using playback::ChooserFolders;
using playback::ChooserWildcard;
using playback::InitChooserFolders;
using playback::kChooserOwnButton;
using playback::kChooserProgramButton;
using playback::kChooserSampleButton;

namespace fs = std::filesystem;

namespace {

// The scripted plug-ins are built into the tree named by the binary-directory variable, or under
// the current directory when it is unset.
fs::path TestCodecDir()
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    return fs::path(binary ? binary : ".") / "tests" / "playback" / "test_codecs";
}

// Stands in for the file dialog: records every field of each request and answers with a fixed
// path.
class ScriptedChooser : public AudioFileChooser {
public:
    bool Choose(const AudioFileRequest& request, std::string& path) override
    {
        ++asked;
        lastTitle = request.title;
        lastFilter = request.filter;
        lastFolder = request.initialFolder;
        lastFile = request.initialFile;
        lastFolders = request.folders;
        // An empty answer means cancel: path is left untouched and false is returned.
        if (answer.empty())
            return false;
        path = answer;
        return true;
    }
    // How many times the host opened the chooser; tests compare it across calls to see which modes
    // ask.
    int asked = 0;
    std::string answer, lastTitle, lastFilter, lastFolder, lastFile;
    ChooserFolders lastFolders;
};

class CodecHostTest : public ::testing::Test {
protected:
    // Each test starts with plug-ins that initialise and open successfully, logging into a file
    // under the temp root.
    CodecHostTest()
    {
        fs::create_directories(program);
        // Overwrite flag 1, so a value left by an earlier test is replaced.
        setenv("VELMORA_TEST_CODEC_LOG", log.c_str(), 1);
        unsetenv("VELMORA_TEST_CODEC_OPEN");
        unsetenv("VELMORA_TEST_CODEC_INIT_FAILS");
        platform::AppProfile::SetCurrent(platform::AppProfile("Velmora", "Velmora Player"));
    }
    // Environment variables and the current profile are process-wide, so each is undone here or
    // later tests would inherit them.
    ~CodecHostTest() override
    {
        unsetenv("VELMORA_TEST_CODEC_LOG");
        unsetenv("VELMORA_TEST_CODEC_OPEN");
        unsetenv("VELMORA_TEST_CODEC_INIT_FAILS");
        platform::AppProfile::SetCurrent(platform::AppProfile());
    }

    // copy_file with default options throws when the target exists, so each name can be installed
    // only once per test.
    void Install(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            fs::copy_file(TestCodecDir() / (std::string(name) + ".so"), program / (std::string(name) + ".so"));
    }
    // The content does not matter: the scripted plug-ins only log the name they are given and
    // never read the file.
    fs::path Audio(const std::string& name)
    {
        std::ofstream(program / name) << "audio";
        return program / name;
    }
    // The plug-ins' calls since the last look.
    std::vector<std::string> Calls()
    {
        // Deleting the log after reading means the next call returns only calls made since; the
        // plug-ins append and reopen it per line.
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        in.close();
        fs::remove(log);
        return lines;
    }

    testing_support::TempEnvironment env;
    fs::path program = env.Root() / "program";
    fs::path log = env.Root() / "codec.log";
};

using Lines = std::vector<std::string>;

TEST_F(CodecHostTest, ScansInNameOrderAndRecordsEachProbe)
{
    Install({"vlcmp_wav", "vlcmp_decline", "vlcmp_noinfo", "vlcmp_mp3a"});
    // A .so that is not a library still gets an entry, unusable, holding the loader's message.
    std::ofstream(program / "vlcmp_broken.so") << "not a library";
    // Not counted: the five entries below are exactly the vlcmp_ files, listed in name order
    // whatever the install order.
    std::ofstream(program / "other.so") << "ignored";
    CDAFPlayer host;
    host.Init(nullptr, program);
    // With at least one usable plug-in, Init leaves the host idle.
    EXPECT_EQ(host.GetState(), CDAFPlayer::kIdle);
    ASSERT_EQ(host.GetCodecCount(), 5);
    const char* names[] = {"vlcmp_broken.so", "vlcmp_decline.so", "vlcmp_mp3a.so", "vlcmp_noinfo.so", "vlcmp_wav.so"};
    // Only mp3a and wav report their information; decline answers 0, noinfo lacks the export and
    // broken does not load.
    const int usable[] = {0, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        const CodecEntry& entry = host.GetCodecEntry(i);
        EXPECT_EQ(fs::path(entry.path), program / names[i]);
        EXPECT_EQ(entry.usable, usable[i]) << names[i];
    }
    // A library that does not load, or lacks the information export, shows
    // the loader's own message; one that declines has no error text.
    EXPECT_TRUE(std::string(host.GetCodecEntry(0).error).starts_with("Error encountered loading codec ("));
    EXPECT_NE(std::string(host.GetCodecEntry(0).error).find("vlcmp_broken.so"), std::string::npos);
    EXPECT_STREQ(host.GetCodecEntry(1).error, "");
    EXPECT_NE(std::string(host.GetCodecEntry(3).error).find("FSCODEC_GetCodecInfo"), std::string::npos);
    std::string notices;
    ASSERT_TRUE(host.GetNotices(notices));
    // Notices of usable plug-ins only, in scan order, joined by a newline with none at the end.
    EXPECT_EQ(notices, "Notice of vlcmp_mp3a\nNotice of vlcmp_wav");
    // First an entry joining every usable type's pattern, then one description|pattern pair per
    // type in scan order, closed by an extra bar.
    EXPECT_EQ(host.BuildFilter(), "All Supported Types (*.mp3;*.wav)|*.mp3;*.wav|MP3 File (*.mp3)|*.mp3|"
                                  "Windows Audio File (*.wav)|*.wav||");
    EXPECT_TRUE(Calls().empty());   // probing loads and unloads, nothing more
}

// Start-up asks no plug-in anything: the folder is scanned at the first
// question, and a plug-in put there meanwhile is found.
TEST_F(CodecHostTest, TheFolderIsScannedAtTheFirstQuestionNotAtInit)
{
    CDAFPlayer host;
    host.Init(nullptr, program);
    // Installed after Init, yet OpenFile finds it, so the scan happens on the first question.
    Install({"vlcmp_wav"});
    EXPECT_EQ(host.OpenFile(Audio("a.wav").string()), 0);
    // The plug-in is initialised before it is asked to open; its log shows the file name without
    // its folder.
    EXPECT_EQ(Calls(), (Lines{"vlcmp_wav Init", "vlcmp_wav Open a.wav -> 0"}));
    EXPECT_EQ(host.GetCodecCount(), 1);
}

TEST_F(CodecHostTest, WithoutUsablePluginsNothingOpens)
{
    CDAFPlayer fresh;
    std::string notices;
    // A host never given Init has no notices, and ChooseAndOpen fails with the not-initialised
    // text.
    EXPECT_FALSE(fresh.GetNotices(notices));
    EXPECT_EQ(fresh.ChooseAndOpen(2, "x.mp3"), -1);
    EXPECT_EQ(fresh.GetErrorText(), "DAF player not initiialized.\n\nCodec not loaded.");

    CDAFPlayer empty;
    empty.Init(nullptr, program);
    // An empty plug-in folder gives kNoPlayer rather than kIdle.
    EXPECT_EQ(empty.GetState(), CDAFPlayer::kNoPlayer);
    EXPECT_EQ(empty.ChooseAndOpen(2, Audio("a.mp3").string()), -1);
    EXPECT_EQ(empty.GetErrorText(), "No codecs installed.");

    Install({"vlcmp_decline"});
    CDAFPlayer declined;
    declined.Init(nullptr, program);
    EXPECT_EQ(declined.GetState(), CDAFPlayer::kNoPlayer);
    // The file is never created, yet the error is about codecs: their absence is reported before
    // the file is looked at.
    EXPECT_EQ(declined.ChooseAndOpen(2, (program / "a.mp3").string()), -1);
    // Each declining plug-in is listed by path with its error text, which is empty.
    EXPECT_EQ(declined.GetErrorText(), "No codecs installed.\n\nName: " + (program / "vlcmp_decline.so").string() +
                                           "\nError: ");
}

TEST_F(CodecHostTest, TheLaterPluginPlaysATypeAndStaysLoadedForIt)
{
    // mp3a and mp3b both claim mp3; in name order mp3b comes later.
    Install({"vlcmp_mp3a", "vlcmp_mp3b", "vlcmp_wav"});
    CDAFPlayer host;
    host.Init(nullptr, program);
    // The extension is matched without regard to case and only in the last path part, so a dotted
    // folder gives type 0, meaning none.
    EXPECT_EQ(CDAFPlayer::FileTypeOf("Song.MP3"), 2);
    EXPECT_EQ(CDAFPlayer::FileTypeOf("Song"), 0);
    EXPECT_EQ(CDAFPlayer::FileTypeOf("dir.wav/Song"), 0);

    EXPECT_EQ(host.OpenFile(Audio("one.MP3").string()), 0);
    EXPECT_EQ(host.GetState(), CDAFPlayer::kFileOpen);
    // Only mp3b is initialised: for a type claimed twice the later plug-in in name order plays it.
    EXPECT_EQ(Calls(), (Lines{"vlcmp_mp3b Init", "vlcmp_mp3b Open one.MP3 -> 0"}));
    EXPECT_EQ(host.OpenFile(Audio("two.mp3").string()), 0);
    // Same type again: the loaded plug-in is reused, with no second Init.
    EXPECT_EQ(Calls(), (Lines{"vlcmp_mp3b Open two.mp3 -> 0"}));
    EXPECT_EQ(host.OpenFile(Audio("three.wav").string()), 0);
    // A new type closes the loaded plug-in before initialising the one for that type.
    EXPECT_EQ(Calls(), (Lines{"vlcmp_mp3b Close", "vlcmp_wav Init", "vlcmp_wav Open three.wav -> 0"}));
    EXPECT_EQ(host.GetOpenFile(), (program / "three.wav").string());

    // No plug-in for the type: error 2 is the loading error in this state.
    EXPECT_EQ(host.OpenFile(Audio("Song").string()), -1);
    EXPECT_EQ(host.GetError(), 2);
    EXPECT_TRUE(host.GetErrorText().starts_with("Error encountered loading codec ("));
}

TEST_F(CodecHostTest, OnlyAnOpenResultOfZeroOpens)
{
    Install({"vlcmp_wav"});
    struct Case {
        const char* answer;
        int result;
        int error;
    };
    // 7 is no answer the interface defines: it fails like 1.
    const Case cases[] = {{"0", 0, 0}, {"1", -2, 7}, {"2", 1, 0}, {"7", -2, 7}};
    for (const auto& c : cases) {
        CDAFPlayer host;
        host.Init(nullptr, program);
        setenv("VELMORA_TEST_CODEC_OPEN", c.answer, 1);
        EXPECT_EQ(host.OpenFile(Audio("a.wav").string()), c.result) << c.answer;
        EXPECT_EQ(host.GetError(), c.error) << c.answer;
        // On any failed open the plug-in stays loaded and the host is kCodecReady.
        EXPECT_EQ(host.GetState(), c.result == 0 ? CDAFPlayer::kFileOpen : CDAFPlayer::kCodecReady) << c.answer;
    }
    CDAFPlayer host;
    host.Init(nullptr, program);
    setenv("VELMORA_TEST_CODEC_OPEN", "7", 1);
    host.OpenFile(Audio("b.wav").string());
    // The plug-in's own last-error string follows the host's message after a blank line.
    EXPECT_EQ(host.GetErrorText(), "Error encountered opening audio file.\n\nvlcmp_wav says no");
}

TEST_F(CodecHostTest, AFailedOpenReopensTheEarlierFile)
{
    Install({"vlcmp_wav"});
    CDAFPlayer host;
    host.Init(nullptr, program);
    const auto first = Audio("first.wav").string();
    ASSERT_EQ(host.OpenFile(first), 0);
    // Discards the log of the first open.
    Calls();
    setenv("VELMORA_TEST_CODEC_OPEN", "1", 1);
    EXPECT_EQ(host.OpenFile(Audio("second.wav").string()), -2);
    EXPECT_EQ(host.GetError(), 7);
    EXPECT_EQ(host.GetOpenFile(), first);
    // After the failed open the host asks the plug-in to reopen the earlier file; here that also
    // answers 1, yet the first file is still reported as open.
    EXPECT_EQ(Calls(), (Lines{"vlcmp_wav Open second.wav -> 1", "vlcmp_wav Open first.wav -> 1"}));

    // A missing file never reaches the plug-in.
    unsetenv("VELMORA_TEST_CODEC_OPEN");
    // A missing file fails with -2 before the plug-in is asked; the log shows only the reopen of
    // first.wav, which succeeds this time.
    EXPECT_EQ(host.OpenFile((program / "gone.wav").string()), -2);
    EXPECT_EQ(Calls(), (Lines{"vlcmp_wav Open first.wav -> 0"}));
    EXPECT_EQ(host.GetState(), CDAFPlayer::kFileOpen);
}

TEST_F(CodecHostTest, AMissingExportFailsTheLoadButCloseStillRuns)
{
    // vlcmp_nopause, built without the pause export, is the plug-in that claims ogg.
    Install({"vlcmp_nopause", "vlcmp_wav"});
    CDAFPlayer host;
    host.Init(nullptr, program);
    // A missing required export fails the load: -1, error 3, back to idle, and the error text
    // names the export.
    EXPECT_EQ(host.OpenFile(Audio("a.ogg").string()), -1);
    EXPECT_EQ(host.GetError(), 3);
    EXPECT_EQ(host.GetState(), CDAFPlayer::kIdle);
    EXPECT_NE(host.GetErrorText().find("FSCODEC_DAFPause"), std::string::npos);
    EXPECT_EQ(host.OpenFile(Audio("a.wav").string()), 0);
    // nopause was never initialised, yet its Close appears before the wav plug-in is initialised.
    EXPECT_EQ(Calls(), (Lines{"vlcmp_nopause Close", "vlcmp_wav Init", "vlcmp_wav Open a.wav -> 0"}));

    CDAFPlayer failing;
    failing.Init(nullptr, program);
    // Set after Init, naming the wav plug-in, so its Init answers 0 when the open loads it.
    setenv("VELMORA_TEST_CODEC_INIT_FAILS", "vlcmp_wav", 1);
    EXPECT_EQ(failing.OpenFile(Audio("b.wav").string()), -1);
    // A failed init gives -1 and error 4.
    EXPECT_EQ(failing.GetError(), 4);
    EXPECT_EQ(failing.GetErrorText(), "Error encountered initializing codec.\n\nCodec not loaded.");
}

TEST_F(CodecHostTest, AnEntryThePluginOverfillsIsKeptInBounds)
{
    Install({"vlcmp_wild"});
    CDAFPlayer host;
    host.Init(nullptr, program);
    const CodecEntry& entry = host.GetCodecEntry(0);
    // vlcmp_wild writes its notice and error with no terminator; the entry is still usable.
    EXPECT_EQ(entry.usable, 1);
    EXPECT_EQ(entry.typeCount, 8);
    // The host keeps 2047 characters of the notice and clears the unterminated error.
    EXPECT_EQ(std::string(entry.notice), std::string(2047, 'x'));
    EXPECT_STREQ(entry.error, "");
    // Ids outside the table are never matched or listed.
    EXPECT_EQ(host.BuildFilter(), "All Supported Types (*.aac)|*.aac|iPod File (*.aac)|*.aac||");
    EXPECT_EQ(host.OpenFile(Audio("a.aac").string()), 0);
}

TEST_F(CodecHostTest, StopsAtSixteenPlugins)
{
    // Twenty copies of one plug-in under zero-padded names, so name order matches number order.
    for (int i = 0; i < 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "vlcmp_%02d.so", i);
        fs::copy_file(TestCodecDir() / "vlcmp_wav.so", program / name);
    }
    CDAFPlayer host;
    host.Init(nullptr, program);
    // The count stops at kMaxCodecs and the last entry kept is number 15: the first sixteen in
    // name order stay and the rest are dropped.
    EXPECT_EQ(host.GetCodecCount(), CDAFPlayer::kMaxCodecs);
    EXPECT_EQ(fs::path(host.GetCodecEntry(15).path).filename(), "vlcmp_15.so");
}

TEST_F(CodecHostTest, CommandsGoToTheOpenFileOnly)
{
    Install({"vlcmp_wav"});
    CDAFPlayer host;
    host.Init(nullptr, program);
    // With no file open, commands fail and set the text of the command plus "Codec not loaded."
    EXPECT_FALSE(host.Play());
    EXPECT_EQ(host.GetErrorText(), "Error encountered playing audio.\n\nCodec not loaded.");
    EXPECT_EQ(host.GetFileDuration(), 0u);
    ASSERT_EQ(host.OpenFile(Audio("a.wav").string()), 0);
    Calls();
    // PlayFrom queues the start and rate, then plays; the plug-in moves its position to the queued
    // start.
    EXPECT_TRUE(host.PlayFrom(1500, 1.5));
    EXPECT_TRUE(host.Pause());
    EXPECT_TRUE(host.Resume());
    EXPECT_TRUE(host.ChangePlayRate(0.5));
    // The scripted plug-in rejects a rate that is not positive; the host then reports error 13.
    EXPECT_FALSE(host.ChangePlayRate(-1));
    EXPECT_EQ(host.GetError(), 13);
    EXPECT_TRUE(host.Stop());
    // A successful command clears the error back to 0.
    EXPECT_EQ(host.GetError(), 0);
    // Both numbers come from the plug-in: the queued start, and its fixed duration of 10000.
    EXPECT_EQ(host.GetCurrentPos(), 1500u);
    EXPECT_EQ(host.GetFileDuration(), 10000u);
    EXPECT_EQ(Calls(), (Lines{"vlcmp_wav Queue 1500 1.50", "vlcmp_wav Play", "vlcmp_wav Pause", "vlcmp_wav Resume",
                              "vlcmp_wav Rate 0.50", "vlcmp_wav Rate -1.00", "vlcmp_wav Stop"}));
}

TEST_F(CodecHostTest, TheChooserAsksByModeAndRemembersTheFolder)
{
    Install({"vlcmp_wav"});
    CDAFPlayer host;
    host.Init(nullptr, program);
    ScriptedChooser chooser;
    host.SetChooser(&chooser);
    const auto given = Audio("given.wav").string();

    EXPECT_EQ(host.ChooseAndOpen(1, given), 1);   // mode 1 always asks; cancelled
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(chooser.lastTitle, "Select an audio file...");
    EXPECT_EQ(chooser.lastFilter, host.BuildFilter());
    // The path passed in is offered as the chooser's initial file.
    EXPECT_EQ(chooser.lastFile, given);

    // The given file exists, so mode 0 opens it without asking.
    EXPECT_EQ(host.ChooseAndOpen(0, given), 0);   // mode 0 asks only when the path fails
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(host.ChooseAndOpen(2, (program / "gone.wav").string()), -2);   // other modes never ask
    EXPECT_EQ(chooser.asked, 1);

    fs::create_directories(program / "music");
    std::ofstream(program / "music" / "picked.wav") << "audio";
    chooser.answer = (program / "music" / "picked.wav").string();
    // An empty path fails, so mode 0 asks and opens the chosen file.
    EXPECT_EQ(host.ChooseAndOpen(0, ""), 0);
    EXPECT_EQ(host.GetOpenFile(), chooser.answer);
    // The chosen file's folder is stored as text under DAFPath, the value the folder settings test
    // reads.
    EXPECT_EQ(testing_support::RawString("Software\\Velmora\\Velmora Player\\1.19.0", "DAFPath"),
        (program / "music").string());
    chooser.answer.clear();
    // The next request starts in the remembered folder.
    host.ChooseAndOpen(1, "");
    EXPECT_EQ(chooser.lastFolder, (program / "music").string());
}

TEST_F(CodecHostTest, TheChoosersShortcutFoldersAreFoundWhenFirstNeeded)
{
    Install({"vlcmp_wav"});
    // A copy of the current environment with the test's program folder is made current; documents
    // below comes from it.
    platform::Environment environment = platform::Environment::Current();
    environment.SetProgramDir(program);
    platform::Environment::SetCurrent(environment);
    const fs::path documents = environment.Documents();
    // Score files in the default own folder, none in its samples folder.
    fs::create_directories(documents / "Velmora" / "Samples");
    std::ofstream(documents / "Velmora" / "Prelude.MTD") << "score";
    std::ofstream(documents / "Velmora" / "Samples" / "notes.txt") << "no score";
    CDAFPlayer host;
    host.Init(nullptr, program);
    ScriptedChooser chooser;
    host.SetChooser(&chooser);
    // The shortcut folders are still unset after Init and SetChooser.
    EXPECT_TRUE(host.Folders().favourites.empty()) << "nothing is looked for before the chooser is needed";
    // Cancelled (empty answer) returns 1, but the request already carries the folders, found at
    // this point.
    EXPECT_EQ(host.ChooseAndOpen(1, ""), 1);
    EXPECT_EQ(chooser.lastFolders.program, program);
    EXPECT_EQ(chooser.lastFolders.desktop, environment.Desktop());
    // The own folder is Documents/Velmora because it holds a score file.
    EXPECT_EQ(chooser.lastFolders.favourites, documents / "Velmora");
    // The samples folder holds no score file, so it stays empty and its button is disabled.
    EXPECT_TRUE(chooser.lastFolders.samples.empty());
    EXPECT_FALSE(chooser.lastFolders.ButtonEnabled(kChooserSampleButton));
    EXPECT_TRUE(chooser.lastFolders.ButtonEnabled(kChooserOwnButton));
    EXPECT_EQ(chooser.lastFolders.ButtonTarget(kChooserProgramButton), program);
    // An unknown button id gives an empty target.
    EXPECT_TRUE(chooser.lastFolders.ButtonTarget(999).empty());

    // The settings store's folders win, as stored.
    {
        // The key is closed at the end of the block, before the folders are read again.
        common::CWriteableSettingsKey key;
        ASSERT_TRUE(key.Open());
        ASSERT_TRUE(key.SetString(common::settings_keys::kFavourites, "/music/mine"));
        ASSERT_TRUE(key.SetString(common::settings_keys::kSamples, "/music/samples"));
    }
    ChooserFolders folders;
    InitChooserFolders(folders);
    // Stored folders are returned as written, though neither exists.
    EXPECT_EQ(folders.favourites, "/music/mine");
    EXPECT_EQ(folders.samples, "/music/samples");
}

TEST(ChooserWildcard, TheHostsFilterInTheToolkitsForm)
{
    struct Case {
        std::string filter;
        std::string wildcard;
    };
    // Each pattern gains its upper-case form and the trailing bars are dropped; an empty filter,
    // bars only or a description without a pattern falls back to all files; a single well-formed
    // pair passes unchanged.
    const Case cases[] = {
        {"All Supported Types (*.wav;*.ogg)|*.wav;*.ogg|Windows Audio File (*.wav)|*.wav|Ogg/Vorbis File (*.ogg)|*.ogg||",
         "All Supported Types (*.wav;*.ogg)|*.wav;*.ogg;*.WAV;*.OGG|Windows Audio File (*.wav)|*.wav;*.WAV|"
         "Ogg/Vorbis File (*.ogg)|*.ogg;*.OGG"},
        {"", "All Files (*.*)|*"},
        {"||", "All Files (*.*)|*"},
        {"Odd|*", "Odd|*"},
        {"Dangling description only", "All Files (*.*)|*"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ChooserWildcard(test.filter), test.wildcard) << test.filter;
}

} // namespace
