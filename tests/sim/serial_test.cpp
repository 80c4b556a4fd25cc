/*
 * Talks to the simulator through its serial device, as a program would, and checks the bytes that
 * come back. The fixture starts a CSimulator from a Scenario, opens its device path with a
 * SerialClient and waits until the simulator has seen the line open. Tests then write request
 * frames, compare answers as hex text, and turn to the simulator's frame log for order, timing and
 * notes. A frame is a length byte, 00, a marker byte, an address, a code and data; a unit answers
 * from its request address plus 8, so 0xC0 answers as 0xC8.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/clock.h"
#include "sim/simulator.h"
#include "tests/sim/test_client.h"
#include "tests/support/real_wait.h"

namespace {

using simtest::Bytes;
using simtest::Hex;
using simtest::SerialClient;

// The two attention frames differ in their address alone. Sent one after the other they bring a
// single round of answers, and the first on its own brings a round too.
const Bytes kAttention1{0x04, 0x00, 0x60, 0x0A, 0xF0};
const Bytes kAttention2{0x04, 0x00, 0x60, 0xCF, 0xF0};

// The length byte counts what follows it: 00, 60, address and code make 4, plus the arguments.
// Request(0xC0, 0xF4, {0x00}) gives 05 00 60 C0 F4 00.
Bytes Request(std::uint8_t address, std::uint8_t op, Bytes args = {}) {
    Bytes f{static_cast<std::uint8_t>(4 + args.size()), 0x00, 0x60, address, op};
    f.insert(f.end(), args.begin(), args.end());
    return f;
}

// Takes the answering address and code as they appear on the line, since the code often differs
// from the request's: 0x0F is answered with 0x70 and 0x22 with 0x61.
Bytes Reply(std::uint8_t reply, std::uint8_t code, Bytes data = {}) {
    Bytes f{static_cast<std::uint8_t>(4 + data.size()), 0x00, 0x60, reply, code};
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Names travel as 14 bytes filled up with zeros, so a name frame is 5 + 14 = 19 bytes, a size the
// tests below count on. The copy does not check the length: pass 14 characters at most.
Bytes Name(const std::string& model) {
    Bytes name(14, 0x00);
    std::copy(model.begin(), model.end(), name.begin());
    return name;
}

class SerialSim : public ::testing::Test {
protected:
    // The client goes before the simulator it is connected to. The clock is put back last, since
    // the simulator may use it until it is gone, and a clock left set would point into a destroyed
    // fixture during the next test.
    void TearDown() override {
        m_client.reset();
        m_sim.reset();
        clk::Set(nullptr);
    }
    // Used directly by tests that adjust the scenario first; the overload below starts a plain
    // built-in model. A failed ASSERT in here leaves this helper but not the test that called it.
    void Open(const sim::Scenario& s) {
        m_sim = std::make_unique<sim::CSimulator>(s);
        ASSERT_EQ(m_sim->Start(), 0);
        ASSERT_EQ(m_sim->GetEnvName(), "TESSALY_COM1");
        m_client = std::make_unique<SerialClient>(m_sim->GetDevicePath());
        ASSERT_TRUE(m_client->Ok());
        // Opening the device and the simulator noticing it are separate events; the wait keeps
        // tests from writing before the line counts as open.
        ASSERT_TRUE(m_sim->WaitLineOpen(100000));
    }
    void Open(const char* model = "QX-A230") {
        sim::Scenario s = sim::Builtin(model);
        Open(s);
    }
    // Sends a request and reads the one frame that answers it.
    Bytes Ask(const Bytes& request, int timeoutMs = 1000) {
        // Reads one frame and leaves later ones for the next read. An empty result means that
        // nothing came in time, which is how the tests check for silence.
        m_client->Write(request);
        return m_client->ReadFrame(timeoutMs);
    }

    clk::ScaledClock m_fast{50.0};  // outlives the simulator that may use it
    // Members are destroyed in reverse order, so this has to stay below the clock and above the
    // client.
    std::unique_ptr<sim::CSimulator> m_sim;
    std::unique_ptr<SerialClient> m_client;
};

TEST_F(SerialSim, AttentionIsAnsweredInBusOrderThenDeckAAnnouncesItselfOnce) {
    struct Case {
        const char* model;
        std::vector<std::uint8_t> replies;
    } const cases[] = {
        {"QX-A230", {0x98, 0xB8, 0xC8, 0xCB, 0xC9, 0xCA}},
        {"QX-A220", {0x98, 0xB8, 0xC8, 0xC9, 0xCA}},
        {"QX-A200", {0x98, 0xB8, 0xC8}},
        {"QX-A190", {0xB8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        m_client->Write(kAttention1);
        m_client->Write(kAttention2);
        for (std::uint8_t reply : c.replies) {
            // The order is fixed and not numeric: 0xCB answers before 0xC9 and 0xCA.
            EXPECT_EQ(Hex(m_client->ReadFrame(1000)), Hex(Reply(reply, 0xF0)));
        }
        // Deck A's own frame, code 0xEF, comes after the last unit has answered.
        EXPECT_EQ(Hex(m_client->ReadFrame(1000)), Hex(Reply(0xB8, 0xEF)));
        // Asked again, the units answer, but the deck does not announce itself twice.
        m_client->Write(kAttention1);
        Bytes again = m_client->Drain(800);
        // Each answer is 5 bytes, so the QX-A230 with its six units sends 30; a second
        // announcement would make it 35.
        EXPECT_EQ(again.size(), 5 * c.replies.size());
        m_client.reset();
        m_sim.reset();
    }
}

TEST_F(SerialSim, DeckAAnnouncesItselfAgainAfterTheLineWasReopened) {
    Open("QX-A190");
    m_client->Write(kAttention1);
    EXPECT_EQ(Hex(m_client->Drain(800)), "04 00 60 B8 F0 04 00 60 B8 EF");
    m_client->Close();
    // The simulator keeps running here, so the reopening itself is what makes the deck announce
    // itself again. Waiting for the note ensures that the close was seen before the new client
    // opens the line.
    ASSERT_GE(m_sim->Log().WaitFor(sim::EventNote("line closed"), 2000), 0);
    m_client = std::make_unique<SerialClient>(m_sim->GetDevicePath());
    ASSERT_TRUE(m_sim->WaitLineOpen(2000));
    m_client->Write(kAttention1);
    EXPECT_EQ(Hex(m_client->Drain(800)), "04 00 60 B8 F0 04 00 60 B8 EF");
}

TEST_F(SerialSim, ABusyKitAnswersFromCfUntilAskedAgain) {
    sim::Scenario s = sim::Builtin("QX-A190");
    // One round of attention is met as busy: the pair of frames below gets the single answer from
    // 0xCF, and the next attention reaches the deck.
    s.kit.busyAttention = 1;
    Open(s);
    m_client->Write(kAttention1);
    m_client->Write(kAttention2);
    EXPECT_EQ(Hex(m_client->Drain(800)), "04 00 60 CF F0");
    m_client->Write(kAttention1);
    EXPECT_EQ(Hex(m_client->Drain(800)), "04 00 60 B8 F0 04 00 60 B8 EF");
}

TEST_F(SerialSim, EveryStartUpRequestGetsItsAnswer) {
    sim::Scenario s = sim::Builtin("QX-A230");
    // Mostly distinct values, so that a swapped or shifted byte shows up in the answer.
    s.system.status = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    s.system.state = {0x19, 0x00, 0x00, 0x00};
    s.system.destination = 0x02;
    s.capabilities[0xC0] = {0x00, 0x00, 0x00, 0x07, 0x01, 0x06};
    s.timer.status = {0x01, 0x00, 0x03, 0x00, 0x05, 0x00};
    // The built-in model has no MD deck B; the bit is added so that requests to 0xB1 find a unit.
    s.units |= sim::kUnitMdB;
    Open(s);
    // Byte 4 tells what the deck is doing: 16 at rest, as here, 21 while recording, 19 during a
    // disc change and 0 once switched off.
    const Bytes mdStatus{0x00, 0x01, 0x00, 0x00, 16,   0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x02, 0x01};
    Bytes mdInfo(21, 0x00);
    mdInfo[1] = 0x01;
    mdInfo[2] = 0x01;
    struct Case {
        Bytes request;
        Bytes answer;
    } const cases[] = {
        {Request(0xC0, 0x6A), Reply(0xC8, 0x6A, Name("QX-A230"))},
        {Request(0xC0, 0xF4, {0x00}),
         Reply(0xC8, 0xF4, {0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x06})},
        {Request(0xC0, 0x22), Reply(0xC8, 0x61, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06})},
        {Request(0xC0, 0x0F), Reply(0xC8, 0x70, {0x19, 0x00, 0x00, 0x00})},
        {Request(0xC0, 0x6B), Reply(0xC8, 0x6B, {0x02})},
        {Request(0xC0, 0xC7), Reply(0xC8, 0xC7, {10})},
        {Request(0xB0, 0x0F), Reply(0xB8, 0x70, mdStatus)},
        {Request(0xB1, 0x0F), Reply(0xB9, 0x70, mdStatus)},
        {Request(0xB0, 0x22), Reply(0xB8, 0x61, mdInfo)},
        {Request(0xB0, 0x6A), Reply(0xB8, 0x6A, Name("QX-A230"))},
        {Request(0xB0, 0xF4, {0x03}), Reply(0xB8, 0xF4, {0x03, 0, 0, 0, 0, 0, 0})},
        {Request(0xC2, 0x22), Reply(0xCA, 0x61, {0x01, 0x00, 0x03, 0x00, 0x05, 0x00})},
        // The tuner on FM 88.00 MHz, a stereo station, no preset.
        {Request(0xC1, 0x0F), Reply(0xC9, 0x70, {0x00, 0xFF, 0x08, 0x22, 0x60, 0x00})},
        {Request(0xC1, 0x22), Reply(0xC9, 0x61, {0x00, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00})},
        // The CD changer answers from the address it was asked at.
        {Request(0x90, 0x22), Reply(0x98, 0x61, {0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {Request(0x92, 0x0F),
         Reply(0x9A, 0x70, {0x00, 0x01, 0xFF, 0x00, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00})},
        {Request(0x90, 0x0E, {0x00, 0x06}), Reply(0x98, 0x0F, {0x0E})},
        // Units that know no more yet refuse rather than stay silent.
        {Request(0x90, 0x99), Reply(0x98, 0x0E, {0x99})},
        {Request(0xC1, 0x6A), Reply(0xC9, 0x0E, {0x6A})},
        {Request(0xC3, 0x22), Reply(0xCB, 0x0E, {0x22})},
        {Request(0xB1, 0x6A), Reply(0xB9, 0x0E, {0x6A})},
        // Impracticable: arguments missing, or an input the unit does not have.
        {Request(0xC0, 0xF4), Reply(0xC8, 0x0F, {0xF4})},
        {Request(0xC0, 0x50, {0x42, 0xFF, 0x00}), Reply(0xC8, 0x0F, {0x50})},
    };
    for (const Case& c : cases) {
        // All rows share one simulator and Ask takes a single frame, so an unexpected extra frame
        // would turn up as the answer to the next row.
        EXPECT_EQ(Hex(Ask(c.request)), Hex(c.answer)) << "request " << Hex(c.request);
    }
    // Nobody at an address without a unit: silence, and a note in the log.
    EXPECT_TRUE(Ask(Request(0x40, 0x0F), 200).empty());
    // Waits for the note, as the simulator logs it in its own time and it need not be there as
    // soon as the read gives up.
    EXPECT_GE(realwait::WaitLogged(m_sim->Log(), sim::EventNote("no unit at 40"), 20000), 0);
}

TEST_F(SerialSim, RequestsChangeTheStateAndTheUnitReportsIt) {
    sim::Scenario s = sim::Builtin("QX-A230");
    s.mdA.status[4] = 21;  // recording
    Open(s);
    // The rows build on each other and must keep their order: the input set to 0x04 is read back,
    // the volume goes from 0x20 to 0x21 and back, and the stop takes the deck from 21 to 16 before
    // the last row changes byte 10.
    struct Case {
        Bytes request;
        Bytes report;
    } const cases[] = {
        {Request(0xC0, 0x50, {0x04, 0xFF, 0x00}), Reply(0xC8, 0x70, {0x04, 0x00, 0x00, 0x00})},
        {Request(0xC0, 0x0F), Reply(0xC8, 0x70, {0x04, 0x00, 0x00, 0x00})},
        {Request(0xC0, 0xC8, {0x20}), Reply(0xC8, 0xC7, {0x20})},
        {Request(0xC0, 0x14), Reply(0xC8, 0xC7, {0x21})},
        {Request(0xC0, 0x15), Reply(0xC8, 0xC7, {0x20})},
        {Request(0xB0, 0x01),
         Reply(0xB8, 0x70,
               {0x00, 0x01, 0x00, 0x00, 16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01})},
        {Request(0xB0, 0xCD, {0x09, 0x00}),
         Reply(0xB8, 0x70,
               {0x00, 0x01, 0x00, 0x00, 16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x02, 0x01})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Ask(c.request)), Hex(c.report)) << "request " << Hex(c.request);
    }
    // The state held by the simulator must agree with the last volume reported on the line.
    EXPECT_EQ(m_sim->GetState().system.volume, 0x20);
}

// Stopped on a track, a deck stopped again (by the program or at its STOP
// button) leaves it and says so; one told to keep its track stays on it and
// reports nothing.
TEST_F(SerialSim, AnMdDeckStoppedAgainLeavesItsTrackUnlessItKeepsIt) {
    for (const bool keeps : {false, true}) {
        for (const bool button : {false, true}) {
            SCOPED_TRACE(testing::Message() << "keeps " << keeps << " button " << button);
            sim::Scenario s = sim::Builtin("QX-A230");
            sim::MdDisc md;
            md.slot = 1;
            md.tracks = {{60, 0, {}, {}}, {70, 0, {}, {}}, {80, 0, {}, {}}};
            s.mdA.discs = {md};
            // The deck rests on track 2 of three; this byte is the one difference between the two
            // status frames below.
            s.mdA.status[2] = 2;
            s.mdA.keepsTrackWhenStopped = keeps;
            Open(s);
            const Bytes onTrack =
                Reply(0xB8, 0x70,
                      {0x00, 0x01, 0x02, 0x00, 16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01});
            const Bytes offTrack =
                Reply(0xB8, 0x70,
                      {0x00, 0x01, 0x00, 0x00, 16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01});
            if (button) {
                EXPECT_TRUE(m_sim->MdStopButton(0xB0));
                // A deck that keeps its track sends nothing, and an empty read gives an empty hex
                // string.
                EXPECT_EQ(Hex(m_client->ReadFrame(300)), keeps ? "" : Hex(offTrack));
            } else {
                EXPECT_EQ(Hex(Ask(Request(0xB0, 0x01), 300)), keeps ? "" : Hex(offTrack));
            }
            // Asking for the status shows that a deck which reported nothing is still answering,
            // and which track it is on.
            EXPECT_EQ(Hex(Ask(Request(0xB0, 0x0F))), Hex(keeps ? onTrack : offTrack));
            EXPECT_EQ(m_sim->GetState().mdA.status[2], keeps ? 2 : 0);
            m_client.reset();
            m_sim.reset();
        }
    }
}

// A state taken while the deck changed discs (a run saved then, or copied by
// a test) starts with the change finished, as a deck switched on again has.
TEST_F(SerialSim, AnMdDeckSavedWhileItChangedDiscsStartsWithTheDiscLoaded) {
    sim::Scenario s = sim::Builtin("QX-A230");
    sim::MdDisc md;
    md.slot = 1;
    md.tracks = {{60, 0, {}, {}}};
    s.mdA.discs = {md};
    // The three status bytes of a deck in the middle of a change: 19, 1 and 4. After the start
    // they read 16, 2 and 1, the same as for a deck at rest with its disc loaded.
    s.mdA.status[4] = 19;
    s.mdA.status[11] = 1;
    s.mdA.status[12] = 4;
    Open(s);
    EXPECT_EQ(
        Hex(Ask(Request(0xB0, 0x0F))),
        Hex(Reply(0xB8, 0x70,
                  {0x00, 0x01, 0x00, 0x00, 16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01})));
}

TEST_F(SerialSim, PowerOffAcknowledgesReportsAndSilencesTheBusUntilPowerOn) {
    Open("QX-A230");
    m_client->Write(Request(0xC0, 0x2F));
    // The acknowledgement comes from deck A at 0xB8, although the request went to the system unit,
    // whose own report follows it.
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "05 00 60 B8 D8 00");
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "04 00 60 C8 2F");
    EXPECT_TRUE(Ask(Request(0xC0, 0x6A), 200).empty());
    m_client->Write(kAttention1);
    EXPECT_TRUE(m_client->Drain(200).empty());
    m_client->Write(Request(0xC0, 0x2E));
    // Power on sends no frame of its own: the first one read afterwards is already the answer to
    // 0x6B.
    EXPECT_EQ(Hex(Ask(Request(0xC0, 0x6B))), "05 00 60 C8 6B 00");
}

TEST_F(SerialSim, PowerOffOfAHubDeckEndsWithItsStatusOff) {
    Open("QX-A190");
    // This model has no system unit, so the request goes to the deck. After the same
    // acknowledgement it reports its status with byte 4 at 0 instead of 16.
    m_client->Write(Request(0xB0, 0x2F));
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "05 00 60 B8 D8 00");
    EXPECT_EQ(
        Hex(m_client->ReadFrame(1000)),
        Hex(Reply(0xB8, 0x70,
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01})));
}

TEST_F(SerialSim, SwitchedOffAtTheUnitTheReportComesBeforeTheAcknowledgement) {
    Open("QX-A230");
    // No request is involved here, and the two frames arrive in the opposite order from a power
    // off asked for by the program.
    m_sim->SwitchOff();
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "04 00 60 C8 2F");
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "05 00 60 B8 D8 00");
}

TEST_F(SerialSim, RefusalSilenceAndLatenessAsAsked) {
    Open("QX-A230");
    // The arguments are unit, request code and refusal code; the answer carries the refused
    // request as its data byte. A refusal code of 0, used further down, lifts the refusal.
    m_sim->SetRefusal(0xC0, 0x6A, 0x0F);
    m_sim->SetRefusal(0xB0, 0x0F, 0x0E);
    EXPECT_EQ(Hex(Ask(Request(0xC0, 0x6A))), "05 00 60 C8 0F 6A");
    EXPECT_EQ(Hex(Ask(Request(0xB0, 0x0F))), "05 00 60 B8 0E 0F");
    m_sim->SetRefusal(0xC0, 0x6A, 0);
    EXPECT_EQ(Ask(Request(0xC0, 0x6A)).size(), 19u);

    m_sim->SetSilent(0xB0, true);
    EXPECT_TRUE(Ask(Request(0xB0, 0x0F), 300).empty());
    m_client->Write(kAttention1);  // the silent deck does not answer attention either
    // Five of the six units answer with 5 bytes each, 25 in all. The silent deck does not announce
    // itself either, so its announcement is still to come.
    EXPECT_EQ(m_client->Drain(800).size(), 5u * 5);
    m_sim->ClearControls(0xB0);
    EXPECT_EQ(Ask(Request(0xB0, 0x0F)).size(), 18u);
    m_client->Write(kAttention1);  // the deck answers again, and now announces itself
    // Six answers of 5 bytes plus the deck's announcement make 35.
    EXPECT_EQ(m_client->Drain(800).size(), 5u * 6 + 5);

    m_sim->SetLate(0xC0, 400);
    // Marks the end of the log so far, so that the searches below skip the frames of the earlier
    // steps.
    std::size_t from = m_sim->Log().Size();
    m_client->Write(Request(0xC0, 0x6B));
    EXPECT_TRUE(m_client->ReadFrame(200).empty());
    EXPECT_EQ(Hex(m_client->ReadFrame(2000)), "05 00 60 C8 6B 00");
    auto records = m_sim->Log().Records();
    long asked = m_sim->Log().Find(sim::FromProgram({0x04, 0x00, 0x60, 0xC0, 0x6B}), from);
    // The start of the frame is enough to find it: the data byte 00 is left out.
    long answered = m_sim->Log().Find(sim::ToProgram({0x05, 0x00, 0x60, 0xC8, 0x6B}), from);
    ASSERT_GE(asked, 0);
    ASSERT_GT(answered, asked);
    // Both times come from the log, so delays in reading on the client's side do not count.
    EXPECT_GE(records[answered].timeMs - records[asked].timeMs, 400u);
}

TEST_F(SerialSim, SpoiledAnswersArriveAsAsked) {
    Open("QX-A230");
    const Bytes answer{0x05, 0x00, 0x60, 0xC8, 0x6B, 0x00};
    // Garbage takes the place of the answer, garbage before goes ahead of a whole one, and a bad
    // second byte turns 00 into 12. A short frame loses its last byte but still gives its length
    // as 5, and a split changes the timing but none of the bytes.
    struct Case {
        sim::AnswerFault fault;
        Bytes garbage;
        Bytes expected;
        const char* note;
    } const cases[] = {
        {sim::AnswerFault::kGarbage, {0x41, 0x12, 0x00}, {0x41, 0x12, 0x00}, "garbage"},
        {sim::AnswerFault::kGarbageBefore,
         {0xFF, 0x05},
         {0xFF, 0x05, 0x05, 0x00, 0x60, 0xC8, 0x6B, 0x00},
         "garbage"},
        {sim::AnswerFault::kBadSecondByte,
         {},
         {0x05, 0x12, 0x60, 0xC8, 0x6B, 0x00},
         "bad second byte"},
        {sim::AnswerFault::kShortFrame, {}, {0x05, 0x00, 0x60, 0xC8, 0x6B}, "short frame"},
        {sim::AnswerFault::kSplit, {}, answer, "split"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        m_sim->SetAnswerFault(0xC0, c.fault, 1, c.garbage);
        std::size_t from = m_sim->Log().Size();
        m_client->Write(Request(0xC0, 0x6B));
        int reads = 0;
        EXPECT_EQ(Hex(m_client->ReadBytes(c.expected.size(), 1000, &reads)), Hex(c.expected));
        if (c.fault == sim::AnswerFault::kSplit) {
            EXPECT_GE(reads, 3);  // one byte per read, 30 ms apart
        }
        // Gives stray bytes time to arrive, so that the empty drain shows nothing follows the
        // spoiled answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(m_client->Drain(100).empty());
        auto records = m_sim->Log().Records();
        bool noted = false;
        // Starts at this row's own records: the first two rows share the note "garbage", and the
        // second would otherwise be satisfied by the first one's.
        for (std::size_t i = from; i < records.size(); ++i) {
            noted = noted || (records[i].direction == sim::Direction::kToProgram &&
                              records[i].note.find(c.note) != std::string::npos);
        }
        EXPECT_TRUE(noted);
        // One answer spoiled; the next is whole again.
        EXPECT_EQ(Hex(Ask(Request(0xC0, 0x6B))), Hex(answer));
    }
}

TEST_F(SerialSim, SplitWritesSendEveryFrameInPieces) {
    Open("QX-A230");
    // Pieces of 2 bytes with a pause of 20 between them: a 19-byte frame leaves in ten pieces. The
    // test asks for five reads or more, as a slow reader may find several pieces waiting.
    m_sim->SetSplitWrites(2, 20);
    m_client->Write(Request(0xC0, 0x6A));
    int reads = 0;
    Bytes got = m_client->ReadBytes(19, 2000, &reads);
    EXPECT_EQ(Hex(got), Hex(Reply(0xC8, 0x6A, Name("QX-A230"))));
    EXPECT_GE(reads, 5);
    // The log keeps the frame whole.
    EXPECT_GE(m_sim->Log().Find(sim::ToProgram(Reply(0xC8, 0x6A, Name("QX-A230")))), 0);
    m_sim->SetSplitWrites(0, 0);
    m_client->Write(Request(0xC0, 0x6A));
    EXPECT_EQ(m_client->ReadBytes(19, 1000, &reads).size(), 19u);
    // With splitting turned off the whole frame arrives in one read again.
    EXPECT_EQ(reads, 1);
}

TEST_F(SerialSim, RequestsSplitOrAmongJunkAreCutAndAnswered) {
    Open("QX-A230");
    // One 6-byte request, 05 00 60 C0 F4 00, sent in three parts with pauses. The simulator has to
    // collect them before it answers, and its log must show one whole frame.
    m_client->Write({0x05, 0x00});
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    m_client->Write({0x60, 0xC0});
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    m_client->Write({0xF4, 0x00});
    // A header of 5 bytes, the echoed argument and six capability bytes: 12.
    EXPECT_EQ(m_client->ReadFrame(1000).size(), 12u);
    m_client->Write({0x41, 0x12, 0x04, 0x00, 0x60, 0xC0, 0x6B});
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "05 00 60 C8 6B 00");
    auto& log = m_sim->Log();
    EXPECT_EQ(log.Count(sim::FromProgram({0x05, 0x00, 0x60, 0xC0, 0xF4, 0x00})), 1u);
    // The two bytes ahead of the good request get a record of their own, marked as junk, and do
    // not spoil the frame behind them.
    long junk = log.Find([](const sim::FrameRecord& r) {
        return r.kind == sim::RecordKind::kJunk && r.direction == sim::Direction::kFromProgram;
    });
    ASSERT_GE(junk, 0);
    EXPECT_EQ(Hex(log.Records()[junk].bytes), "41 12");
}

TEST_F(SerialSim, ReportsAndRawBytesGoOutAsGiven) {
    Open("QX-A230");
    m_sim->SendReport(0x98, 0x51, {0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "09 00 60 98 51 01 02 03 04 05");
    // Raw bytes go out without being made into a frame: the 0x41 in front would not fit one. They
    // are drained because ReadFrame expects a length byte first.
    m_sim->SendRaw({0x41, 0x05, 0x00, 0x60, 0x98, 0x01, 0x00});
    EXPECT_EQ(Hex(m_client->Drain(200)), "41 05 00 60 98 01 00");
    // Changes the running simulator: later frames carry 00 instead of 60 as their third byte.
    m_sim->Modify([](sim::Scenario& s) { s.markerByte = 0x00; });
    // The last argument delays the report by 100 ms, so the first read of 50 ms finds nothing and
    // the second gets the frame.
    m_sim->SendReport(0xC8, 0xC7, {0x05}, 100);
    EXPECT_TRUE(m_client->ReadFrame(50).empty());
    EXPECT_EQ(Hex(m_client->ReadFrame(1000)), "05 00 00 C8 C7 05");
}

TEST_F(SerialSim, TheLogHoldsBothDirectionsInOrderAndNotesTheLineSettings) {
    Open("QX-A190");
    m_client->Write(kAttention1);
    m_client->ReadFrame(1000);
    m_client->ReadFrame(1000);
    auto& log = m_sim->Log();
    // The log functions return a record's index, or -1 if there is none, so comparing indexes
    // compares the order in which frames were logged.
    long request = log.WaitFor(sim::FromProgram(kAttention1), 1000);
    long answer = log.WaitFor(sim::ToProgram({0x04, 0x00, 0x60, 0xB8, 0xF0}), 1000);
    long ef = log.WaitFor(sim::ToProgram({0x04, 0x00, 0x60, 0xB8, 0xEF}), 1000);
    ASSERT_GE(request, 0);
    EXPECT_GT(answer, request);
    EXPECT_GT(ef, answer);
    EXPECT_GE(log.Find(sim::EventNote("line opened")), 0);
    EXPECT_GE(log.Find(sim::EventNote("line settings: 38400 8N1 raw")), 0);
    auto records = log.Records();
    for (std::size_t i = 1; i < records.size(); ++i) {
        EXPECT_GE(records[i].timeMs, records[i - 1].timeMs);
    }
    std::string line = sim::CFrameLog::FormatRecord(records[request]);
    EXPECT_NE(line.find("P>S 04 00 60 0A F0"), std::string::npos) << line;
    EXPECT_NE(sim::CFrameLog::FormatRecord(records[answer]).find("S>P 04 00 60 B8 F0"),
              std::string::npos);
    // This model has no unit that answers as 0xC8, so the wait runs out and gives -1.
    EXPECT_EQ(log.WaitFor(sim::ToProgram({0x04, 0x00, 0x60, 0xC8}), 100), -1);
}

TEST_F(SerialSim, ALineLeftUnsetIsNotedAsWrong) {
    sim::Scenario s = sim::Builtin("QX-A190");
    m_sim = std::make_unique<sim::CSimulator>(s);
    ASSERT_EQ(m_sim->Start(), 0);
    // Built by hand instead of through Open, because false tells the client to leave the line
    // settings alone; with them set, the log notes 38400 8N1 raw.
    m_client = std::make_unique<SerialClient>(m_sim->GetDevicePath(), false);
    ASSERT_TRUE(m_sim->WaitLineOpen(2000));
    m_client->Write({0x41});
    EXPECT_GE(m_sim->Log().WaitFor(sim::EventNote("line settings (wrong)"), 1000), 0);
}

TEST_F(SerialSim, ClosingTheLinkHangsUpOnTheProgram) {
    Open("QX-A230");
    m_sim->CloseLink();
    EXPECT_TRUE(m_client->HungUp(2000));
    EXPECT_GE(m_sim->Log().WaitFor(sim::EventNote("link closed under the program"), 1000), 0);
    // A report sent after the link is closed is still logged, but its record is marked as not
    // delivered.
    m_sim->SendReport(0xC8, 0x2F, {});
    long lost = m_sim->Log().WaitFor([](const sim::FrameRecord& r) { return !r.delivered; }, 1000);
    EXPECT_GE(lost, 0);
}

TEST_F(SerialSim, LatenessIsCountedOnTheSystemClock) {
    // Set before Open, so that the simulator runs on the fast clock from its start.
    clk::Set(&m_fast);
    Open("QX-A230");
    m_sim->SetLate(0xC0, 5000);  // 100 ms of real time
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Hex(Ask(Request(0xC0, 0x6B), 3000)), "05 00 60 C8 6B 00");
    // Measured on the real steady clock. Staying under 2 seconds shows that the 5000 ms were not
    // waited out in real time, while the log, which runs on the system clock, still shows them in
    // full.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    auto records = m_sim->Log().Records();
    long asked = m_sim->Log().Find(sim::FromProgram({0x04, 0x00, 0x60, 0xC0, 0x6B}));
    long answered = m_sim->Log().Find(sim::ToProgram({0x05, 0x00, 0x60, 0xC8, 0x6B}));
    ASSERT_GT(answered, asked);
    ASSERT_GE(asked, 0);
    EXPECT_GE(records[answered].timeMs - records[asked].timeMs, 5000u);
}

}  // namespace
