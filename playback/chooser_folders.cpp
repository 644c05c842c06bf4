// The audio-file Open dialog's folders and file types.
#include "playback/chooser_folders.h"

#include "common/settings.h"
#include "common/sheet_music_folders.h"
#include "platform/environment.h"
#include "platform/resources.h"

#include <vector>

namespace playback {

namespace fs = std::filesystem;

// Each shortcut button's control id maps to one folder field. Any other id gives an empty path, so
// ButtonEnabled reports it disabled; this includes the two check-box ids.
fs::path ChooserFolders::ButtonTarget(int button) const
{
    switch (button) {
    case kChooserProgramButton: return program;
    case kChooserDesktopButton: return desktop;
    case kChooserOwnButton: return favourites;
    case kChooserSampleButton: return samples;
    default: return {};
    }
}

void InitChooserFolders(ChooserFolders& folders)
{
    // Folders saved in the settings store come first; the documents-folder defaults below only
    // fill fields still empty after this.
    const common::ViewerSettings settings;
    if (std::optional<std::string> faves = settings.Folder(common::MusicFolder::kOwn))
        folders.favourites = *faves;
    if (std::optional<std::string> samples = settings.Folder(common::MusicFolder::kSamples))
        folders.samples = *samples;
    const platform::Environment& environment = platform::Environment::Current();
    folders.program = environment.ProgramDataDir();
    folders.desktop = environment.Desktop();
    // When both folders came from the settings, the documents folder is never consulted.
    if (!folders.favourites.empty() && !folders.samples.empty())
        return;
    const fs::path& documents = environment.Documents();
    if (documents.empty())
        return;
    const fs::path own = documents / common::kOwnMusicFolder;
    const fs::path sample = own / common::kSampleMusicFolder;
    // A default is taken only when it already holds score files. Otherwise the field stays empty
    // and its button stays disabled.
    if (folders.favourites.empty() && common::FolderHasScoreFiles(own))
        folders.favourites = own;
    if (folders.samples.empty() && common::FolderHasScoreFiles(sample))
        folders.samples = sample;
}

namespace {


std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "*.wav;*.ogg" becomes "*.wav;*.ogg;*.WAV;*.OGG".
std::string WithUpperCase(const std::string& patterns)
{
    std::string upper = UpperAscii(patterns);
    // A pattern with no lower-case letters, such as "*.WAV" or "*", comes back unchanged, so no
    // duplicate is appended.
    return upper == patterns ? patterns : patterns + ";" + upper;
}

} // namespace

std::string ChooserWildcard(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The `<=` takes the piece after the last bar even when it is empty. For example, "A|*.a||"
    // splits into "A", "*.a", "" and "".
    while (from <= filter.size()) {
        std::size_t bar = filter.find('|', from);
        if (bar == std::string::npos)
            bar = filter.size();
        parts.push_back(filter.substr(from, bar - from));
        from = bar + 1;
    }
    // The empty pieces from closing bars are dropped, so "A|*.a||" leaves the pair "A" and "*.a".
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();
    std::string wildcard;
    // Pieces are read as description/pattern pairs. A last description with no patterns after it
    // is ignored.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (!wildcard.empty())
            wildcard += "|";
        // The pair "A" and "*.a" becomes "A|*.a;*.A".
        wildcard += parts[i] + "|" + WithUpperCase(parts[i + 1]);
    }
    // This covers an empty filter, which splits into one empty piece that is then dropped, and a
    // filter with no complete pair.
    if (wildcard.empty())
        wildcard = platform::ResourceText(platform::kIdsAllFilesFilter) + "|*";
    return wildcard;
}

} // namespace playback
