#include "decoder_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "h264_fixture.h"

namespace vistrel::searchcore::engine {
namespace {

using namespace std::chrono_literals;

// One camera's stream and the pictures a decoder of its own makes of it.
struct Stream {
  std::vector<std::vector<std::uint8_t>> units = testing::encodeStream(176, 144, 40, 10, 3);
  std::vector<std::vector<std::uint8_t>> pictures;
  Stream() {
    H264Decoder dec;
    for (auto& u : units) {
      YuvPicture p;
      EXPECT_EQ(dec.decode(u.data(), u.size(), p), H264Decoder::Result::Picture);
      pictures.push_back(p.packed());
    }
  }
};

std::shared_ptr<DecodeJob> submitUnit(DecoderPool& pool, const Stream& s, int n, bool streaming = false) {
  auto job = pool.job(0);
  job->reset = n == 0;
  job->payload = s.units[n];
  pool.submit(job, streaming);
  return job;
}

TEST(DecoderPool, AJobStillHeldIsNeverHandedOutAgainAndALetGoOneComesBackWithItsBuffers) {
  const Stream s;
  DecoderPool pool(2);
  // The first picture, kept as the display or backward play keeps one,
  // while the rest of the stream decodes through the pool's stock.
  auto held = submitUnit(pool, s, 0);
  pool.wait(*held);
  ASSERT_EQ(held->result, H264Decoder::Result::Picture);
  const DecodedFrame* heldFrame = held->picture.frame.get();
  for (int n = 1; n < static_cast<int>(s.units.size()); ++n) {
    auto job = submitUnit(pool, s, n);
    EXPECT_NE(job, held) << "unit " << n;
    pool.wait(*job);
    ASSERT_EQ(job->result, H264Decoder::Result::Picture) << "unit " << n;
    EXPECT_EQ(job->picture.packed(), s.pictures[n]) << "unit " << n;
  }
  EXPECT_EQ(held->picture.packed(), s.pictures[0]);  // never decoded into
  // Let go, it comes back with its picture's buffer. A last job decoded
  // first makes sure the threads hold none of the earlier ones.
  auto last = submitUnit(pool, s, 0);
  pool.wait(*last);
  const DecodeJob* heldJob = held.get();
  held.reset();
  std::vector<std::shared_ptr<DecodeJob>> taken;
  for (int k = 0; k < 100 && (taken.empty() || taken.back().get() != heldJob); ++k) {
    taken.push_back(pool.job(0));
    EXPECT_NE(taken.back(), last);
  }
  ASSERT_EQ(taken.back().get(), heldJob);
  EXPECT_EQ(taken.back()->picture.frame.get(), heldFrame);
  EXPECT_TRUE(taken.back()->payload.empty());
  EXPECT_EQ(taken.back()->state.load(), DecodeJob::kQueued);
}

TEST(DecoderPool, StreamingSubmitsFewerThanABatchStillDecodeWhenWaitedFor) {
  const Stream s;
  DecoderPool pool(1);
  // Rounds of a few queued jobs, each left to a thread that went to sleep
  // after the round before.
  for (int round = 0; round < 20; ++round) {
    const int queued = 1 + round % static_cast<int>(DecoderPool::kWakeBatch - 1);
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::shared_ptr<DecodeJob>> jobs;
    for (int n = 0; n < queued; ++n) jobs.push_back(submitUnit(pool, s, n, true));
    // Waited for from another thread, so that a wait that never ends fails
    // the test instead of hanging it.
    auto waited = std::async(std::launch::async, [&] {
      for (auto& j : jobs) pool.wait(*j);
    });
    if (waited.wait_for(10s) != std::future_status::ready) {
      submitUnit(pool, s, 0);  // wakes the thread, which decodes all it has
      waited.wait();
      FAIL() << "a waited job stayed queued on a sleeping thread";
    }
    for (int n = 0; n < queued; ++n) EXPECT_EQ(jobs[n]->picture.packed(), s.pictures[n]);
  }
}

}  // namespace
}  // namespace vistrel::searchcore::engine
