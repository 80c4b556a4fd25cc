// The CD changer's side of a dubbing run: the synchro program the program
// sends step by step, played when MD deck A starts its synchro recording.
#include "sim/cd_changer.h"

namespace sim {

namespace {

// These two have to equal the constants of the same names in cd_changer.cpp, since both files
// compare them with the one playState.
constexpr std::uint8_t kPlaying = 17;
constexpr std::uint8_t kPaused = 18;
constexpr std::uint8_t kCodeDubbingAck = 0xD0;
constexpr std::uint8_t kCodeDubbingStep = 0xDA;
// As many steps as the changer's program holds.
constexpr std::size_t kMaxSteps = 25;

}  // namespace

bool CCdChanger::DubbingRequest(std::uint8_t op, const Bytes& args, std::vector<Outgoing>& out) {
    DubbingState& dub = State().dubbing;
    switch (op) {
        case 0xDD: {  // a step [unit][disc hi][disc lo][track][0]
            if (args.size() < 5) {
                Refuse(op, out);
                return true;
            }
            const int disc = args[1] << 8 | args[2];
            const int track = args[3];
            const Disc* d = Playable(disc) ? DiscAt(disc) : nullptr;
            // Steps are refused during a run, so the list that m_step indexes does not grow under
            // it.
            if (d == nullptr || dub.running || dub.program.size() >= kMaxSteps ||
                (track != 0 && (track < d->firstTrack || track > LastTrack(*d)))) {
                Refuse(op, out);
                return true;
            }
            dub.unit = args[0];
            dub.program.push_back({disc, track});
            // Unlike program, this list is not cleared by a cancel.
            dub.received.push_back({disc, track});
            Answer(kCodeDubbingAck, {args[0]}, 0, out);
            // The step's number is the size after adding it, so the first step is answered as 1.
            Answer(kCodeDubbingStep,
                   {args[0], static_cast<std::uint8_t>(dub.program.size()), args[2], args[3]}, 0,
                   out);
            return true;
        }
        case 0xDB:  // control [unit][0]: the program is cancelled
            if (args.size() < 2) {
                Refuse(op, out);
                return true;
            }
            dub.unit = args[0];
            if (args[1] == 0) {
                ++dub.cancels;
                dub.program.clear();
                if (dub.running) {
                    // Cleared before StopHere, so that EndProgram finds no run and the deck is not
                    // told of an end it asked for by cancelling.
                    dub.running = false;
                    if (Cd().playState == kPlaying || Cd().playState == kPaused) {
                        StopHere(out);
                    }
                }
            }
            Answer(kCodeDubbingAck, {args[0]}, 0, out);
            return true;
        default:
            return false;
    }
}

void CCdChanger::OnSynchro(SynchroEvent event, std::vector<Outgoing>& out) {
    DubbingState& dub = State().dubbing;
    switch (event) {
        case SynchroEvent::kStartProgram:
            if (dub.running) {
                return;
            }
            if (dub.program.empty()) {
                // A changer given no steps plays its current disc whole.
                if (!Playable(Cd().disc)) {
                    return;
                }
                dub.program.push_back({Cd().disc, 0});
            }
            // Has to be set before PlayStep: on the current disc StartAt runs at once and tells
            // the deck of a track only during a run.
            dub.running = true;
            m_step = 0;
            // The host's clock is used because m_now is only the time of the last Advance.
            m_programStartMs = m_host.Now();
            PlayStep(out);
            break;
        case SynchroEvent::kCancelProgram:
            if (dub.running) {
                dub.running = false;
                if (Cd().playState == kPlaying || Cd().playState == kPaused) {
                    StopHere(out);
                }
            }
            break;
        default:
            break;
    }
}

// A step on another disc starts only when the change is done, so its track is announced later,
// from FinishChange.
void CCdChanger::PlayStep(std::vector<Outgoing>& out) {
    const DubStep step = State().dubbing.program[m_step];
    GoTo(step.disc, step.track, Then::kPlay, out);
}

void CCdChanger::ProgramTrackEnded(std::vector<Outgoing>& out) {
    DubbingState& dub = State().dubbing;
    const DubStep step = dub.program[m_step];
    const Disc* d = DiscAt(Cd().disc);
    // Track 0 means the whole disc. Steps {1, 0} and {2, 3} play disc 1 to its last track, then
    // track 3 of disc 2, then stop.
    if (step.track == 0 && d != nullptr && Cd().track < LastTrack(*d)) {
        StartAt(Cd().track + 1, Then::kPlay, out);
        return;
    }
    if (++m_step < dub.program.size()) {
        // Sent before PlayStep, so the deck hears that the old step ended before the next track
        // starts.
        m_host.Synchro(SynchroEvent::kStepEnded, out);
        PlayStep(out);
        return;
    }
    // EndProgram runs inside StopHere and tells the deck that the program is over.
    StopHere(out);
}

void CCdChanger::EndProgram(std::vector<Outgoing>& out) {
    DubbingState& dub = State().dubbing;
    if (!dub.running) {
        return;
    }
    // Cleared before the call, so a cancel that comes back from the host during it does nothing.
    dub.running = false;
    m_host.Synchro(SynchroEvent::kProgramEnded, out);
}

}  // namespace sim
