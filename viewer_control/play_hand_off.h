// Play: whether the control can offer it for the document it shows, and the
// hand-over of the document's file to the desktop program.
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

// Finding and starting the desktop program.
class IPlayerLauncher {
public:
    virtual ~IPlayerLauncher() = default;
    virtual void ResetLookup() = 0;
    virtual bool FindProgram(bool guitar) = 0;
    virtual int HandOff(const std::string& path, bool guitar, bool cdMode) = 0;
    virtual void Terminate() = 0;
};

// What Play depends on besides the desktop program.
struct PlayFacts {
    int32_t ply = -1; // the page's PLY, -1 when not given
    bool downloadDone = false; // the document has arrived
    bool saved = false; // the document has a file of its own
    bool canTrade = false; // the dealer sells it
    bool localFile = false;
    bool playable = false; // it carries playable data
    bool guitar = false; // a guitar document plays without it
};

// Whether Play is offered: a sample the dealer sells can be fetched for it;
// otherwise it needs the document's file and the desktop program.
enum class PlayOffer : int32_t { kNo, kYes, kIfProgramFound };
PlayOffer OfferPlay(const PlayFacts& facts);

// The launcher the control was given, if any.
class PlayHandOff {
public:
    explicit PlayHandOff(IPlayerLauncher* launcher) : launcher_(launcher) { }
    void ResetLookup();
    bool FindProgram(bool guitar);
    void HandOff(const std::string& path, bool guitar, bool cdMode);
    void Terminate();

private:
    IPlayerLauncher* launcher_;
};

} // namespace viewer
