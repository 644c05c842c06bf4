// The Play decision and the hand-over to the desktop program.
#include "viewer_control/play_hand_off.h"

namespace viewer {

PlayOffer OfferPlay(const PlayFacts& facts)
{
    // This is the only kYes case: PLY 1, the document has arrived, it has no file of its own, the
    // dealer sells it and it is not a local file. A PLY of -1 (not given) passes the zero check
    // below.
    if (facts.ply == 1 && facts.downloadDone && !facts.saved && facts.canTrade && !facts.localFile)
        return PlayOffer::kYes;
    if (facts.ply == 0)
        return PlayOffer::kNo;
    // A guitar document is not refused for lacking playable data.
    if (!facts.playable && !facts.guitar)
        return PlayOffer::kNo;
    if (!facts.saved && !facts.localFile)
        return PlayOffer::kNo;
    return PlayOffer::kIfProgramFound;
}

void PlayHandOff::ResetLookup()
{
    // Without a launcher, each forwarder does nothing, and FindProgram returns false.
    if (launcher_)
        launcher_->ResetLookup();
}

bool PlayHandOff::FindProgram(bool guitar)
{
    return launcher_ && launcher_->FindProgram(guitar);
}

void PlayHandOff::HandOff(const std::string& path, bool guitar, bool cdMode)
{
    if (launcher_)
        launcher_->HandOff(path, guitar, cdMode);
}

void PlayHandOff::Terminate()
{
    if (launcher_)
        launcher_->Terminate();
}

} // namespace viewer
