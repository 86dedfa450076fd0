// The channel controller and the operation entry: posts from many threads,
// the full ring, continuous moves re-sent on time, an idle worker, preset
// sequences, restarts, configuration and the command table.
#include <atomic>
#include <ctime>
#include <set>

#include "drivers/pelco_d.h"
#include "factory.h"
#include "ptz_support.h"

namespace channel_test {

namespace {

using ptz_test::Channels;
using ptz_test::Drain;

// Counts the frames that begin with prefix. Searching backwards from position 0 can match only at
// the start, so the pause that ends a frame, such as " +22", need not be part of the prefix.
int Count(const std::vector<std::string>& frames, const std::string& prefix) {
  int n = 0;
  for (const auto& f : frames) n += f.rfind(prefix, 0) == 0;
  return n;
}

// Relies on clock() counting processor time for the whole process. The calling thread sleeps and
// adds next to nothing, so the result is what the other threads, the channel's worker among them,
// used in realMs of real time.
double CpuMsDuring(int realMs) {
  const std::clock_t start = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

class PtzChannel : public Channels {};

// The four threads post presets t * 20 + i, which gives 0 to 79 without overlap. The wire carries
// the preset plus one, so 80 distinct values from 1 to 80 show that no post was lost, doubled or
// mixed with another. The order between threads is left open.
TEST_F(PtzChannel, PostsFromManyThreadsAllArrive) {
  Open(3);
  line.ClearLog();
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([t] {
      for (int i = 0; i < 20; ++i) RunPTZOperation(1045, 0, t * 20 + i, 0, 0, 0, nullptr);
    });
  for (auto& p : posters) p.join();
  Drain();
  const auto writes = line.Writes();
  ASSERT_EQ(writes.size(), 80u);
  std::set<int> presets;
  for (const auto& w : writes) {
    ASSERT_EQ(w.size(), 7u);
    // Byte 5 of the 7-byte frame carries the preset number. The cast keeps values above 127 from
    // turning negative.
    presets.insert(static_cast<unsigned char>(w[5]));
  }
  EXPECT_EQ(presets.size(), 80u);
  EXPECT_EQ(*presets.begin(), 1);
  EXPECT_EQ(*presets.rbegin(), 80);
}

// While the worker is held back the channel keeps 99 commands. The hundredth post still returns 1,
// so the return value does not tell a caller that its command was dropped; only the writes show
// it.
TEST_F(PtzChannel, AFullRingDropsTheHundredthCommand) {
  Open(3);
  line.ClearLog();
  DrPTZ_Virtual* channel = ptz::ChannelForTest(0);
  channel->DeviceLock().Lock();  // holds the worker back
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RunPTZOperation(1045, 0, i, 0, 0, 0, nullptr), 1);
  // Operation 1133 answers 0 while commands are waiting and 1 once the ring has been emptied.
  EXPECT_EQ(RunPTZOperation(1133, 0, 0, 0, 0, 0, nullptr), 0);
  // The lock has to be released before Drain, because the worker cannot send anything while this
  // thread holds the device.
  channel->DeviceLock().Unlock();
  Drain();
  EXPECT_EQ(RunPTZOperation(1133, 0, 0, 0, 0, 0, nullptr), 1);
  const auto writes = line.Writes();
  ASSERT_EQ(writes.size(), 99u);
  EXPECT_EQ(static_cast<unsigned char>(writes.back()[5]), 99);  // preset 98; 99 was dropped
  // A disabled channel takes nothing.
  RunPTZOperation(1134, 0, 0, 0, 0, 0, nullptr);
  line.ClearLog();
  // Even a stop is not sent once the channel is disabled.
  RunPTZOperation(1086, 0, 0, 0, 0, 0, nullptr);
  Drain();
  EXPECT_TRUE(line.Writes().empty());
}

// Pelco-D with a repeat time of 100 ms.
class RepeatingPelco : public DrPTZ_PelcoD {
 public:
  // Both overrides work on one plain field, so the test can see afterwards that the shutdown
  // called setRepeatTime.
  unsigned long CommandRepeatTime() override { return repeat; }
  void setRepeatTime() override { repeat = 0; }
  unsigned long repeat = 100;
};

// Ignores the protocol id, so whatever id a channel is opened with, its object is a
// RepeatingPelco. The cast at the end of the repeat test depends on this.
DrPTZ* MakeRepeating(int) { return new RepeatingPelco; }

TEST_F(PtzChannel, ContinuousMovesAreResentOnTime) {
  // The maker is needed only while Open creates the protocol object. It is reset straight after,
  // and the object already made stays in use.
  ptz::SetProtocolMaker(&MakeRepeating);
  Open(3);
  ptz::SetProtocolMaker(nullptr);
  line.ClearLog();
  const auto start = std::chrono::steady_clock::now();
  // The first argument after the channel is the pulse switch: 0 asks for a continuous move, which
  // is repeated, and 1 for a pulse, which is sent once.
  RunPTZOperation(1070, 0, 0, 0, 0, 0, nullptr);  // continuous north
  std::this_thread::sleep_for(std::chrono::milliseconds(650));
  RunPTZOperation(1086, 0, 0, 0, 0, 0, nullptr);
  Drain();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const auto frames = line.Frames();
  // The last byte is the sum of the five before it, modulo 256: 01 + 00 + 08 + 3F + 3F = 87.
  const int moves = Count(frames, "FF 01 00 08 3F 3F 87");
  // The first send, then one every 100 ms after the 100 ms pause that
  // follows a command.
  EXPECT_GE(moves, 4) << ms.count();
  // The limit comes from the measured time, not from the nominal 650 ms, so a slow machine raises
  // it as well. With 700 ms elapsed it is 700 / 100 + 1 = 8 moves.
  EXPECT_LE(moves, static_cast<int>(ms.count() / 100) + 1);
  EXPECT_EQ(Count(frames, "FF 01 00 00 00 00 01"), 1);
  // After the stop nothing repeats; a pulse move is not repeated either.
  line.ClearLog();
  RunPTZOperation(1070, 0, 1, 0, 0, 0, nullptr);
  Drain();
  // 350 ms leaves room for at least two repeats at 100 ms, so a pulse that was repeated by mistake
  // would push the count above 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(Count(line.Frames(), "FF 01 00 08 3F 3F 87"), 1);
  // Shutdown drops the repeat time to 0.
  RunPTZOperation(1144, 0, 0, 0, 0, 0, nullptr);
  // The protocol object outlives the shutdown, so it can still be asked here.
  EXPECT_EQ(static_cast<RepeatingPelco*>(ptz::ChannelForTest(0)->Protocol())->repeat, 0u);
}

TEST_F(PtzChannel, IdleWorkerUsesNoCpuAndAStartedSequenceSendsNothing) {
  Open(3);
  RunPTZOperation(1045, 0, 1, 0, 0, 0, nullptr);
  Drain();
  // 40 ms in 400 ms is a tenth of one processor. A worker that spins instead of waiting would use
  // far more.
  EXPECT_LT(CpuMsDuring(400), 40.0);
  // A preset sequence on a protocol without sequences: nothing to send, and
  // the line and the processor stay free.
  line.ClearLog();
  RunPTZOperation(1090, 0, 1, 0, 0, 0, nullptr);
  Drain();
  EXPECT_LT(CpuMsDuring(400), 40.0);
  // Silence alone would also fit a start command that never arrived, so the flag is checked along
  // with the empty line.
  EXPECT_TRUE(line.Writes().empty());
  EXPECT_TRUE(ptz::ChannelForTest(0)->Protocol()->isPresetSequenceStarted());
  // The next command goes out at once and ends the sequence.
  RunPTZOperation(1045, 0, 2, 0, 0, 0, nullptr);
  Drain();
  // Preset 2 goes out as 03, and 01 + 00 + 07 + 00 + 03 gives the closing 0B.
  EXPECT_EQ(line.Frames(), std::vector<std::string>{"FF 01 00 07 00 03 0B +22"});
  EXPECT_FALSE(ptz::ChannelForTest(0)->Protocol()->isPresetSequenceStarted());
}

// Operation 1132 asks the worker to stop and returns without waiting, so the next post may meet a
// thread that is still on its way out. Five rounds give that overlap several chances to occur.
TEST_F(PtzChannel, RestartsAfterAStopThatWasNotWaitedFor) {
  Open(3);
  DrPTZ_Virtual* channel = ptz::ChannelForTest(0);
  for (int i = 0; i < 5; ++i) {
    line.ClearLog();
    EXPECT_EQ(RunPTZOperation(1132, 0, 0, 0, 0, 0, nullptr), 1);
    RunPTZOperation(1045, 0, i, 0, 0, 0, nullptr);  // restarts the worker
    Drain();
    // Exactly one write per round: the post is neither lost with the old worker nor sent by both
    // the old and the new one.
    EXPECT_EQ(line.Writes().size(), 1u);
    EXPECT_TRUE(channel->IsRunning());
  }
  // After a shutdown a post starts the worker again and sends.
  RunPTZOperation(1144, 0, 0, 0, 0, 0, nullptr);
  // Unlike 1132, the shutdown has waited for the thread by the time it returns, so this can be
  // checked at once without a race.
  EXPECT_FALSE(channel->IsAlive());
  line.ClearLog();
  RunPTZOperation(1086, 0, 0, 0, 0, 0, nullptr);
  Drain();
  EXPECT_EQ(line.Frames(), std::vector<std::string>{"FF 01 00 00 00 00 01 +22"});
}

// A preset walk that holds the device lock until it is cancelled.
class Walker : public DrPTZ_PelcoD {
 public:
  // Polls Cancelled() every millisecond. The 10 second limit makes a missing cancel fail the test
  // instead of hanging it, and the final reading records which of the two ended the loop.
  void GotoPreset(int) override {
    walking = true;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Cancelled() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cancelled = Cancelled();
  }
  // The flags are static because the channel owns the object and the test has no direct handle on
  // it, and atomic because the worker writes them while the test thread reads.
  static inline std::atomic<bool> walking{false};
  static inline std::atomic<bool> cancelled{false};
};

DrPTZ* MakeWalker(int) { return new Walker; }

TEST_F(PtzChannel, AStopCancelsACommandThatHoldsTheDevice) {
  ptz::SetProtocolMaker(&MakeWalker);
  Open(3);
  ptz::SetProtocolMaker(nullptr);
  // Static flags outlive the object, so they are cleared before the command is posted.
  Walker::walking = Walker::cancelled = false;
  RunPTZOperation(1003, 0, 0x5c, 3, 0, 0, nullptr);
  // Waits until the worker is inside GotoPreset, for 5000 steps of at least 1 ms. Without this the
  // stop could come before the command had started, and nothing would be cancelled.
  for (int i = 0; i < 5000 && !Walker::walking; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(Walker::walking);
  const auto start = std::chrono::steady_clock::now();
  DrPTZ_Virtual* channel = ptz::ChannelForTest(0);
  channel->StopThread();
  // Only after the join is the walk certain to have stored its result in cancelled.
  channel->Join();
  EXPECT_TRUE(Walker::cancelled);
  // The limit is half of the walk's own 10 seconds, so a walk that merely ran out of time cannot
  // pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Logs what the channel asks of its protocol object.
class Logger : public DrPTZ {
 public:
  // The empty overrides here and below keep these calls out of the log, so the expected lists hold
  // only the commands under test.
  void BeginControl() override {}
  void EndControl() override {}
  void SetPreset(int n) override { Log("SetPreset " + std::to_string(n)); }
  void GotoPreset(int n) override { Log("GotoPreset " + std::to_string(n)); }
  void ZoomIn(bool pulse) override { Log("ZoomIn " + std::to_string(pulse)); }
  void ZoomStop() override { Log("ZoomStop"); }
  void FocusStop() override {}
  void IrisStop() override {}
  void Stop() override { Log("Stop"); }
  void MoveToN(bool pulse) override { Log("MoveToN " + std::to_string(pulse)); }
  void MoveToSE(bool pulse) override { Log("MoveToSE " + std::to_string(pulse)); }
  void SpeedyMoveToN(int speed, bool pulse) override {
    Log("SpeedyMoveToN " + std::to_string(speed) + " " + std::to_string(pulse));
  }
  void SpeedyMoveToNZoom(int s, bool pulse, bool in, int zoom) override {
    Log("SpeedyMoveToNZoom " + std::to_string(s) + " " + std::to_string(pulse) + " " + std::to_string(in) + " " +
        std::to_string(zoom));
  }
  void SpeedyMoveToSEZoom(int s, bool pulse, bool in, int zoom) override {
    Log("SpeedyMoveToSEZoom " + std::to_string(s) + " " + std::to_string(pulse) + " " + std::to_string(in) + " " +
        std::to_string(zoom));
  }
  void SpeedyZoomIn(int s, bool pulse) override { Log("SpeedyZoomIn " + std::to_string(s) + " " + std::to_string(pulse)); }
  void StartAutoPan(int n) override { Log("StartAutoPan " + std::to_string(n)); }
  void StartScan(int n) override { Log("StartScan " + std::to_string(n)); }
  void StopScan(int n) override { Log("StopScan " + std::to_string(n)); }
  void TurnOnAlarmOut(int n) override { Log("TurnOnAlarmOut " + std::to_string(n)); }
  void TurnOnAux2() override { Log("TurnOnAux2"); }
  unsigned long CommandRepeatTime() override { return repeat; }
  bool NeedToInitialize() override { return initialise; }
  void Initialize() override { Log("Initialize"); }
  // Called on the worker thread while the test thread may be in Take, hence the mutex around the
  // list.
  void Log(const std::string& s) {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(s);
  }
  // Returns the calls and leaves the list empty, so each check sees only what happened since the
  // one before.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(calls, {});
  }
  std::mutex lock;
  std::vector<std::string> calls;
  // 0 means that moves are not repeated. A test that needs repeats sets it on the object itself.
  unsigned long repeat = 0;
  bool initialise = false;
};

// Follows the catalogue's range: the cast turns a negative id into a very large number, so one
// comparison rejects both -1 and 89. Id 73 has no class, and 75 is the one id whose object asks to
// be initialised.
DrPTZ* MakeLogger(int protocol) {
  if (static_cast<unsigned>(protocol) > 88u || protocol == 73) return nullptr;
  auto* l = new Logger;
  l->initialise = protocol == 75;
  return l;
}

class PtzEntry : public Channels {
 protected:
  void SetUp() override { ptz::SetProtocolMaker(&MakeLogger); }
  // The standalone channel is not in the array and is configured through its own operation, 1041.
  // It is given the none record with 0 where the standalone test passes 1 to enable it. The maker
  // is removed last, so it is still in place during these steps.
  void TearDown() override {
    Channels::TearDown();
    RunPTZOperation(1041, 0, 0, 0, 0, reinterpret_cast<intptr_t>(&none), nullptr);
    ptz::SetProtocolMaker(nullptr);
  }
  // Valid only while the channel has an object made by MakeLogger. After a configuration with id
  // 73 there is none to refer to.
  Logger& Log(int ch = 0) { return *static_cast<Logger*>(ptz::ChannelForTest(ch)->Protocol()); }
  // Clears the log, runs one operation and waits for the worker before reading, because the calls
  // are made on the worker's thread and not inside RunPTZOperation.
  std::vector<std::string> Calls(int op, int a = 0, int b = 0, int c = 0, int ch = 0) {
    Log(ch).Take();
    RunPTZOperation(op, ch, a, b, c, 0, nullptr);
    Drain(ch);
    return Log(ch).Take();
  }
  PTZ_INFO128 none = ptz_test::Record(0, -1, 0);
};

TEST_F(PtzEntry, OperationsQueueTheirCommands) {
  Open(3, 4);
  using V = std::vector<std::string>;
  EXPECT_EQ(Calls(1046, 1), V{"ZoomIn 1"});
  EXPECT_EQ(Calls(1046, 2), V{"ZoomIn 0"});  // switches compare with 1
  // A speed of -1 means no speed was given, so the plain command is chosen in place of the speedy
  // one.
  EXPECT_EQ(Calls(1047, -1, 1), V{"ZoomIn 1"});
  EXPECT_EQ(Calls(1047, 5, 1), V{"SpeedyZoomIn 5 1"});
  EXPECT_EQ(Calls(1088, -1), V{"StartAutoPan 0"});
  EXPECT_EQ(Calls(1088, 5), V{"StartAutoPan 5"});
  EXPECT_EQ(Calls(1115, -1), V{"StartScan 0"});
  // StartScan turns -1 into 0, but StopScan receives it unchanged.
  EXPECT_EQ(Calls(1116, -1), V{"StopScan -1"});
  // The sign of the last argument picks the zoom direction and its size the zoom speed: -3 becomes
  // in = 0, zoom = 3, and below +3 becomes in = 1, zoom = 3.
  EXPECT_EQ(Calls(1136, 5, 1, -3), V{"SpeedyMoveToNZoom 5 1 0 3"});
  // Without a pan speed the zoom part is dropped too, leaving a plain move.
  EXPECT_EQ(Calls(1136, -1, 1, 3), V{"MoveToN 1"});
  EXPECT_EQ(Calls(1139, 4, 0, 3), V{"SpeedyMoveToSEZoom 4 0 1 3"});
  EXPECT_EQ(Calls(1139, -1, 0, 3), V{"MoveToSE 0"});
  EXPECT_EQ(Calls(1003, 0x99), V{});  // not a channel code
  EXPECT_EQ(Calls(1003, 0x5c, 7), V{"GotoPreset 7"});
  EXPECT_EQ(RunPTZOperation(1001, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(RunPTZOperation(1010, 0, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(RunPTZOperation(1055, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(RunPTZOperation(999, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(RunPTZOperation(1145, 0, 0, 0, 0, 0, nullptr), 0);
  // Channels outside the array do nothing.
  EXPECT_EQ(RunPTZOperation(1086, 4, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(RunPTZOperation(1018, -1, 0, 0, 0, 0, nullptr), 0);
  // Questions are answered at once.
  EXPECT_EQ(RunPTZOperation(1018, 0, 0, 0, 0, 0, nullptr), 16);
  EXPECT_EQ(RunPTZOperation(1017, 0, 0, 0, 0, 0, nullptr), 60000);
  EXPECT_EQ(RunPTZOperation(1020, 0, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(RunPTZOperation(1038, 0, 0, 0, 0, 0, nullptr), -1);
  EXPECT_EQ(RunPTZOperation(1018, 1, 0, 0, 0, 0, nullptr), 0);  // no protocol object yet
  // The value is set through the queue but read back directly, so Drain has to come between the
  // two or the question could see the old value.
  RunPTZOperation(1109, 0, 12, 0, 0, 0, nullptr);
  Drain();
  EXPECT_EQ(RunPTZOperation(1110, 0, 0, 0, 0, 0, nullptr), 12);
  RunPTZOperation(1129, 0, 1, 0, 0, 0, nullptr);
  Drain();
  EXPECT_EQ(RunPTZOperation(1135, 0, 0, 0, 0, 0, nullptr), 1);
  RunPTZOperation(1003, 0, 0x81, 2, 0, 0, nullptr);  // the channel sets it only for 1
  Drain();
  EXPECT_EQ(RunPTZOperation(1135, 0, 0, 0, 0, 0, nullptr), 0);
  PTZ_INFO128 out{};
  EXPECT_EQ(RunPTZOperation(1040, 0, 0, 0, 0, 0, &out), 1);
  EXPECT_EQ(out.protocol, 3);
  EXPECT_EQ(out.address, 1);
}

// Every operation of the table that queues a command reaches the worker
// with the table's code (the channel's posting operations are written by
// hand beside the table).
TEST_F(PtzEntry, EveryCommandOperationQueuesItsTableCode) {
  struct Row {
    int op;
    const char* name;
    const char* form;
    int code;
  };
// Each operation row becomes an initialiser for Row, with the form kept as text for the comparison
// below. The command rows expand to nothing, so the array holds operations only.
#define PTZ_TEST_OP(op, name, form, code, method) {op, #name, #form, code},
#define PTZ_TEST_CMD(name, code, form, method, runs)
  const Row rows[] = {ORNOPTZ_OPERATIONS(PTZ_TEST_OP, PTZ_TEST_CMD)};
#undef PTZ_TEST_OP
#undef PTZ_TEST_CMD
  Open(3);
  PTZ_INFO128 info = ptz_test::Record(3, 0, 1);
  ASSERT_EQ(RunPTZOperation(PTZOP_CONFIGURE_SETUP, 1, 0, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr), 1);
  int commands = 0;
  for (const Row& r : rows) {
    // Code 0 marks operations that queue no command, such as questions and configuration.
    if (r.code == 0) continue;
    SCOPED_TRACE(r.name);
    const bool setup = std::string(r.form) == "SETUP_NUMBER";
    // SETUP_NUMBER operations go to the standalone channel, which ChannelForTest finds under -1.
    // For these, RunPTZOperation takes the output number in the place of the channel, which is why
    // 2 is passed below.
    const int ch = setup ? -1 : 0;
    // A code outside the table first, so that a lost post shows.
    DrPTZ_Virtual& channel = *ptz::ChannelForTest(ch);
    // The worker uses the protocol object under the device lock, so the test takes it too before
    // changing the last command.
    channel.DeviceLock().Lock();
    channel.Protocol()->SetLastCmd(0x01);
    channel.DeviceLock().Unlock();
    EXPECT_EQ(RunPTZOperation(r.op, setup ? 2 : 0, 0, 0, 0, 0, nullptr), 1);
    Drain(ch);
    EXPECT_EQ(channel.Protocol()->LastCmd(), r.code);
    ++commands;
  }
  // Guards the loop itself: if rows were skipped or missing from the table, the checks above would
  // pass without having tested them.
  EXPECT_EQ(commands, 86);
}

TEST_F(PtzEntry, CatalogueAndTheStandaloneChannel) {
  EXPECT_EQ(RunPTZOperation(1013, 0, 0, 0, 0, 0, nullptr), 89);
  // With no channels there is nothing waiting, so the answer is 1.
  EXPECT_EQ(RunPTZOperation(1133, 0, 0, 0, 0, 0, nullptr), 1);  // no channels
  EXPECT_EQ(RunPTZOperation(1012, 0, 0, 0, 0, 0, nullptr), 0);
  RunPTZOperation(1000, 4, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(RunPTZOperation(1012, 3, 0, 0, 0, 0, nullptr), 89);
  struct Case {
    int id;
    const char* name;
    bool flag;
    int param;
  } cases[] = {{0, "ZMQ-100 (ORNO)", true, 2},        {3, "D-Protocol (Pelco)", true, 5},
               {13, "Spectra Dome (Pelco)", true, 0},  {73, "", false, 0},
               {75, "EVI_D70 (Sony)", false, 0},       {88, "WV-CW970/CS950 (Panasonic)", true, 0}};
  for (const auto& c : cases) {
    PTZ_PROTOCOL_INFO entry{};
    // Id 73 is listed as well, with an empty name, so the call succeeds for each id in range even
    // where no class exists.
    ASSERT_EQ(RunPTZOperation(1011, 3, c.id, 0, 0, 0, &entry), 1);
    EXPECT_EQ(entry.id, c.id);
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_EQ(entry.flag, c.flag);
    EXPECT_EQ(entry.param, c.param);
  }
  PTZ_PROTOCOL_INFO entry{};
  // 89 and -1 are the first ids beyond either end of the catalogue.
  EXPECT_EQ(RunPTZOperation(1011, 3, 89, 0, 0, 0, &entry), 0);
  EXPECT_EQ(RunPTZOperation(1011, 3, -1, 0, 0, 0, &entry), 0);
  int flagged = 0;
  for (int i = 0; i < 89; ++i) {
    RunPTZOperation(1011, 0, i, 0, 0, 0, &entry);
    flagged += entry.flag;
  }
  EXPECT_EQ(flagged, 57);

  // The standalone channel: alarm outputs, dropped while it is disabled.
  RunPTZOperation(1104, 2, 0, 0, 0, 0, nullptr);
  // The 2 is the alarm output, not a channel. The empty ring shows that the command was refused on
  // posting rather than queued for later.
  EXPECT_TRUE(ptz::ChannelForTest(-1)->RingEmpty());
  PTZ_INFO128 info = ptz_test::Record(3, 0, 1);
  EXPECT_EQ(RunPTZOperation(1041, 1, 0, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr), 1);
  Log(-1).Take();
  RunPTZOperation(1104, 2, 0, 0, 0, 0, nullptr);
  Drain(-1);
  EXPECT_EQ(Log(-1).Take(), std::vector<std::string>{"TurnOnAlarmOut 2"});
  // Freeing twice frees nothing twice.
  RunPTZOperation(1002, 0, 0, 0, 0, 0, nullptr);
  RunPTZOperation(1002, 0, 0, 0, 0, 0, nullptr);
  // The catalogue does not depend on the channel array and still answers after it is freed.
  EXPECT_EQ(RunPTZOperation(1013, 0, 0, 0, 0, 0, nullptr), 89);
}

TEST_F(PtzEntry, ConfigureKeepsOrReplacesTheProtocolObject) {
  RunPTZOperation(1000, 1, 0, 0, 0, 0, nullptr);
  DrPTZ_Virtual* channel = ptz::ChannelForTest(0);
  PTZ_INFO128 info = ptz_test::Record(3, 0, 1);
  RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
  DrPTZ* first = channel->Protocol();
  // Holding the device keeps the preset command in the ring until the new configuration is in
  // place. The same thread then configures the channel, so that call must not block on a lock its
  // caller already holds.
  channel->DeviceLock().Lock();
  RunPTZOperation(1045, 0, 4, 0, 0, 0, nullptr);
  info.address = 9;
  RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);  // same id: kept
  channel->DeviceLock().Unlock();
  Drain();
  EXPECT_EQ(channel->Protocol(), first);
  // The kept object takes over the new address, and the command queued before the change still
  // runs.
  EXPECT_EQ(channel->Protocol()->ID(), 9);
  EXPECT_EQ(Log().Take(), std::vector<std::string>{"GotoPreset 4"});
  // Another id: a new object, the queued commands discarded.
  channel->DeviceLock().Lock();
  RunPTZOperation(1045, 0, 5, 0, 0, 0, nullptr);
  info.protocol = 13;
  RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
  channel->DeviceLock().Unlock();
  Drain();
  // Log() now refers to the new object, so an empty list shows that GotoPreset 5 was not handed
  // over to it.
  EXPECT_TRUE(Log().Take().empty());
  // A protocol that needs initialising: queued when enabled, not otherwise.
  info.protocol = 75;
  // The enable switch compares with 1, so 2 leaves the channel disabled.
  RunPTZOperation(1042, 0, 2, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
  EXPECT_TRUE(channel->RingEmpty());
  EXPECT_FALSE(channel->Enabled());
  // Going through 76 makes 75 a change of id again. Configured twice in a row with 75, the channel
  // would keep its object.
  info.protocol = 76;
  RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
  info.protocol = 75;
  RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
  Drain();
  EXPECT_EQ(Log().Take(), std::vector<std::string>{"Initialize"});
  // Id 73 has no class: no object, questions answer 0.
  info.protocol = 73;
  RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
  EXPECT_EQ(channel->Protocol(), nullptr);
  EXPECT_EQ(RunPTZOperation(1018, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(RunPTZOperation(1040, 0, 0, 0, 0, 0, &info), 0);
  // No port: commands are consumed and do nothing.
  RunPTZOperation(1008, 0, 1, 0, 0, 0, nullptr);
  ASSERT_NE(channel->Protocol(), nullptr);
  RunPTZOperation(1043, 0, 1, 0, 0, 0, nullptr);
  Drain();
  EXPECT_TRUE(Log().Take().empty());
  // The recorded code proves that the worker took the command, although no call reached the
  // protocol object.
  EXPECT_EQ(channel->Protocol()->LastCmd(), 0x13);
}

TEST_F(PtzEntry, ExecuteRepeatFlagAndSequences) {
  // With no second thread, each Execute has finished when it returns, and the flag can be read
  // without Drain.
  DrPTZ_Virtual channel;  // no worker: Execute is called directly
  PTZ_INFO128 info = ptz_test::Record(3, 0, 1);
  channel.Configure(info, false);
  Logger& log = *static_cast<Logger*>(channel.Protocol());
  // The repeat flag needs a repeat time other than 0 as well as a continuous move.
  log.repeat = 300;
  channel.Execute(0x0b, 0, -1, -1, 0);
  EXPECT_TRUE(channel.RepeatFlag());
  channel.Execute(0x0b, 1, -1, -1, 0);
  EXPECT_FALSE(channel.RepeatFlag());
  channel.Execute(0x25, 5, 0, -1, 0);
  EXPECT_TRUE(channel.RepeatFlag());  // follows p2
  channel.Execute(0x99, 0, -1, -1, 0);  // outside the channel's codes: unchanged, no call
  EXPECT_TRUE(channel.RepeatFlag());
  log.repeat = 0;
  channel.Execute(0x0b, 0, -1, -1, 0);
  EXPECT_FALSE(channel.RepeatFlag());
  // Four calls for five codes: 0x99 adds none.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"MoveToN 0", "MoveToN 1", "SpeedyMoveToN 5 0", "MoveToN 0"}));
  channel.Execute(0x47, 3, -1, -1, 0);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"StartAutoPan 3"});

  // A running sequence goes on through speed changes and its own steps;
  // any other code ends it.
  channel.Execute(0x5f, 1, -1, -1, 0);
  ASSERT_TRUE(log.isPresetSequenceStarted());
  channel.Execute(0x1e, 7, -1, -1, 0);
  // 0x5e is the sequence's own step and 0x1e the speed change, so neither ends the sequence.
  channel.Execute(0x5e, 0, -1, -1, -1);
  EXPECT_TRUE(log.isPresetSequenceStarted());
  EXPECT_EQ(log.Speed(), 7);
  // Even a code that leads to no call ends the sequence.
  channel.Execute(0x99, 0, -1, -1, 0);
  EXPECT_FALSE(log.isPresetSequenceStarted());
  channel.Execute(0x5f, 1, -1, -1, 0);
  channel.Execute(0x5c, 2, -1, -1, 0);
  EXPECT_FALSE(log.isPresetSequenceStarted());
  EXPECT_EQ(log.LastCmd(), 0x5c);
}

// Posting a stop to channels 1 and 2 starts their workers. They are checked to be alive first,
// since otherwise the check after the unload would prove nothing. The array itself is not freed,
// so its channels can still be asked.
TEST_F(PtzChannel, WorkersOfAnArrayLeftAtUnloadAreStoppedAndJoined) {
  Open(3, 3);
  PTZ_INFO128 info = ptz_test::Record(13, 0, 1);
  for (int ch = 1; ch < 3; ++ch) {
    RunPTZOperation(1042, ch, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr);
    RunPTZOperation(1086, ch, 0, 0, 0, 0, nullptr);
  }
  for (int ch = 0; ch < 3; ++ch) ASSERT_TRUE(ptz::ChannelForTest(ch)->IsAlive()) << ch;
  ptz::StopChannelsAtUnload();
  for (int ch = 0; ch < 3; ++ch) EXPECT_FALSE(ptz::ChannelForTest(ch)->IsAlive()) << ch;
}

}  // namespace

}  // namespace channel_test
